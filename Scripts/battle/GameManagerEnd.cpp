// SPDX-License-Identifier: MIT
// The battle controller's end of a battle: the fortress's health, the loss, the win, its rewards and the progress
// it saves (GameManager.h).
#include "Scripts/battle/GameManager.h"

#include <algorithm>
#include <string>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/DamageText.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/shared/SoundManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"

namespace game {

using engine::Ref;
using engine::Routine;

// ---- Battle end and progression --------------------------------------------------------------------------------

std::string GameManager::LevelCaption() const {
    if (isReplay()) return "Lvl " + std::to_string(_replayLevel + 1);
    return "Lvl " + std::to_string(static_cast<long long>(runtime().prefs().GetInt(PrefNextLevelIndex, 0)) + 1);
}

void GameManager::ShowHealth() {
    if (UIManager* ui = uIManager.get()) ui->SetHealthText(std::to_string(health));
}

void GameManager::TakeDamage(int amount) {
    if (amount > 0 && health > 0) SoundManager::PlayThrough(runtime(), SoundType::FortressHit);
    health = std::max(0, health - amount);
    ShowHealth();
}

void GameManager::HealFortress(int amount) {
    // A fallen fortress stays fallen, and a battle given up heals no more: the battle is over.
    if (amount <= 0 || health <= 0 || _loseStarted) return;
    health = std::max(0, health + amount);
    SoundManager::PlayThrough(runtime(), SoundType::Heal);
    ShowHealth();
}

bool GameManager::CanContinueWithGems() const {
    return _loseStarted && _lossShown && !_gaveUp && !_continued && !_winStarted;
}

bool GameManager::ContinueWithGems() {
    if (!CanContinueWithGems()) return false;
    auto& p = runtime().prefs();
    const int price = std::max(0, continueGemPrice);
    if (PlayerRewards::Gems(p) < price) return false;
    PlayerRewards::AddGems(p, -price);
    // The loss is taken back: its cups return, and the fortress stands again.
    PlayerRewards::AddCups(p, _lossCupsTaken);
    _lossCupsTaken = 0;
    p.Save();
    _continued = true;
    _loseStarted = false;
    _lossShown = false;
    health = continueHealth > 0 ? continueHealth : std::max(1, _startHealth);
    ShowHealth();
    SoundManager::PlayThrough(runtime(), SoundType::Heal);
    if (UIManager* ui = uIManager.get()) {
        ui->SetGems(PlayerRewards::Gems(p));
        ui->SetLoseBoardActive(false);
    }
    runtime().time().timeScale = 1;
    engine::SetAudioPaused(runtime(), false);
    ApplyBattleSpeed();
    SetEnabled(true);
    runtime().log().Info("[GameManager] Continued with " + std::to_string(price) + " gems");
    return true;
}

void GameManager::Update() {
    // Once the win path has begun, a loss does not start.
    if (health <= 0 && !_loseStarted && !_winStarted) BeginLoss(2);
    ApplyBattleSpeed();
}

void GameManager::BeginLoss(float boardDelay) {
    if (_loseStarted || _winStarted) return;
    _loseStarted = true;
    if (!_gaveUp) {
        health = 0;
        if (UIManager* ui = uIManager.get()) ui->SetHealthText("0");
    }
    DismissOfferForTheEnd();
    StartRoutine(LoseSequence(boardDelay));
}

Routine GameManager::LoseSequence(float realSeconds) {
    co_await engine::WaitRealSeconds(realSeconds);
    _lossShown = true;
    runtime().time().timeScale = 0;
    engine::SetAudioPaused(runtime(), true);
    EnemyBehaviour::FlyCoinsHomeInRealTime(runtime());
    ClearFieldForTheEndBoard();
    runtime().analytics().GameFinished(false, 30, runtime().prefs().GetInt(PrefNextLevelIndex, 0));
    auto& p = runtime().prefs();
    const int cupsBefore = PlayerRewards::Cups(p);
    PlayerRewards::AddCups(p, -std::max(0, cupsPerLoss));
    _lossCupsTaken = cupsBefore - PlayerRewards::Cups(p);
    p.Save();
    SoundManager::PlayThrough(runtime(), SoundType::Defeat);
    if (UIManager* ui = uIManager.get()) {
        ui->SetLoseReason(_gaveUp);
        ui->SetLoseBoardActive(true);
        ui->OfferGemContinue(CanContinueWithGems(), std::max(0, continueGemPrice), PlayerRewards::Gems(p));
    }
    SetEnabled(false);
}

Routine GameManager::RoguelikeCoordinator(std::vector<Wave> waves) {
    const int n = static_cast<int>(waves.size());
    for (int wi = 0; wi + 1 < n; ++wi) {
        co_await engine::WaitUntil([self = Ref<GameManager>(this), wi] {
            GameManager* g = self.get();
            // An offer that comes due while the pause board shows waits for Resume.
            return g && !g->pauseBoardOpen() && g->WaveIsFullyDeadByCumulative(wi);
        });
        if (_roguelikeShown[wi]) continue;
        _roguelikeShown[wi] = true;
        if (!waves[wi].RoguelikeBool) continue;
        // No offer opens over the end of the battle.
        if (BattleOver()) co_return;
        PauseGameForRoguelike();
        if (RoguelikeManager* rm = roguelikeManager.get()) co_await rm->RunRoguelike(wi + 1, waves[wi].roguelikeOptions);
        co_await WaitForRoguelikeBoardClosed();
        _offerPending[wi] = false;
        UpdateWaveUIFromTotals();
        // The battle ended while the board showed: its end state keeps time stopped. A loss may still be taken
        // back with gems, and then the battle goes on from here.
        if (_winStarted) co_return;
        if (_loseStarted)
            co_await engine::WaitUntil([self = Ref<GameManager>(this)] {
                GameManager* g = self.get();
                return g && !g->_loseStarted && !g->_winStarted;
            });
        ResumeGameAfterRoguelike();
        ActivateDecksFromPrefs();
    }
}

void GameManager::ClearFieldForTheEndBoard() {
    // Time has stopped for the end board: attacks and damage numbers would hang frozen over the field (and the
    // volleys that spawn on the real clock would pile up where they start).
    Bullet::ClearField(scene());
    for (DamageText* number : scene().FindObjectsOfType<DamageText>(true))
        if (!number->gameObject().IsDestroying()) scene().Destroy(number->gameObject());
}

void GameManager::DismissOfferForTheEnd() {
    if (UIManager* ui = uIManager.get()) ui->DismissRoguelikeBoard();
    ClosePauseBoard();
}

void GameManager::SettleBattleRewards() {
    // Units still dying are removed now, which counts them and pays their reward; then every coin still on its
    // way lands.
    for (EnemyBehaviour* eb : scene().FindObjectsOfType<EnemyBehaviour>(true))
        if (eb->IsDying() && !eb->IsDead()) eb->FinishDeathNow();
    EnemyBehaviour::LandCoinsInFlight(runtime());
}

void GameManager::AdvanceProgressOnWin() {
    auto& p = runtime().prefs();
    const int a = p.GetInt(PrefArenaIndex, 0);
    const int m = p.GetInt(PrefMatchIndex, 0);
    const int t = p.GetInt(PrefBattlesTotal, 10);
    if (static_cast<long long>(m) + 1 < std::max(1, t)) {
        p.SetInt(PrefMatchIndex, m + 1);
        p.SetInt(PrefArenaIndex, a);
    } else {
        int next = std::max(0, engine::SaturatingAdd(a, 1));
        // When the campaign's last levels repeat past its end, they repeat in the last arena: the field shown and
        // the level played stay together instead of the arena running past the last one back to the first.
        const LevelManager* lm = levelManager.get();
        const int lastArena = static_cast<int>(_areaSprites.size()) - 1;
        if (lm && lm->repeatLast > 0 && lastArena >= 0) next = std::min(next, lastArena);
        p.SetInt(PrefArenaIndex, next);
        p.SetInt(PrefMatchIndex, 0);
    }
    p.SetInt(PrefBattlesCompleted, engine::SaturatingAdd(p.GetInt(PrefBattlesCompleted, 0), 1));
    p.Save();
}

void GameManager::BumpNextLevelIndexAfterWin() {
    LevelManager* lm = levelManager.get();
    if (!lm || lm->levels.empty()) return;
    auto& p = runtime().prefs();
    p.SetInt(PrefNextLevelIndex, engine::SaturatingAdd(p.GetInt(PrefNextLevelIndex, 0), 1));
    p.Save();
    _levelRaisedByWin = true;
}

void GameManager::NextLevel() {
    SettleBattleRewards();
    if (_subscribed) {
        _enemyDestroyedSub.Reset();
        _subscribed = false;
    }
    auto& p = runtime().prefs();
    // A won battle has raised the counter already; raising it again would skip a level.
    if (!_levelRaisedByWin) p.SetInt(PrefNextLevelIndex, engine::SaturatingAdd(p.GetInt(PrefNextLevelIndex, 0), 1));
    ResetRunPrefs();
    ResetCardSessionLevelsToOne();
    p.Save();
    runtime().LoadScene(scene().buildIndex);
}

void GameManager::ResetRunPrefs() {
    auto& p = runtime().prefs();
    for (const char* k : DeckActiveKeys) p.SetInt(k, 0);
    for (const char* k : HeroKeys) p.SetInt(k, 0);
}

void GameManager::ResetCardSessionLevelsToOne() {
    RoguelikeManager* rm = roguelikeManager.get();
    if (!rm) return;
    for (auto* list : {&rm->inventorCards, &rm->wizardCards, &rm->samuraiCards})
        for (auto& card : *list)
            if (card) card->sessionLevel = 1;
}

}  // namespace game
