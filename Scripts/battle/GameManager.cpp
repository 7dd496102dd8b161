// SPDX-License-Identifier: MIT
#include "Scripts/battle/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/enemies/DamageText.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemyHealthBar.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/shared/SoundManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Elapsed.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Routine;

void GameManager::Describe(engine::FieldTable& t) {
    t.Add("levelManager", &GameManager::levelManager);
    t.Add("uIManager", &GameManager::uIManager);
    t.Add("roguelikeManager", &GameManager::roguelikeManager);
    t.Add("cardDeckAnimators", &GameManager::cardDeckAnimators);
    t.Add("enemyParent", &GameManager::enemyParent);
    // Units spawn where they can walk to the fortress (the field shows y -5 to 5, x about -2.8 to 2.8), a wave's
    // waits are a minute at most, and a fortress without health would lose every battle at once.
    t.Add("enemySpawnY", &GameManager::enemySpawnY).Range(-10, 10);
    t.Add("enemySpawnXMin", &GameManager::enemySpawnXMin).Range(-10, 10);
    t.Add("enemySpawnXMax", &GameManager::enemySpawnXMax).Range(-10, 10);
    t.Add("checkInterval", &GameManager::checkInterval).Above(0).AtMost(60);
    t.Add("checkIntervalGroup", &GameManager::checkIntervalGroup).Range(0, 60);
    t.Add("IntervalWave", &GameManager::IntervalWave).Range(0, 60);
    t.Add("health", &GameManager::health).Above(0).AtMost(1000000);
    t.Add("spawnZStart", &GameManager::spawnZStart).Range(-100, 100);
    t.Add("spawnZStep", &GameManager::spawnZStep).Range(-1, 1);
    t.Add("starThresholds", &GameManager::starThresholds);
    t.Add("cupsPerStar", &GameManager::cupsPerStar);
    t.Add("cupsPerLoss", &GameManager::cupsPerLoss);
    t.Add("gemsForThreeStars", &GameManager::gemsForThreeStars);
    t.Add("continueGemPrice", &GameManager::continueGemPrice);
    t.Add("continueHealth", &GameManager::continueHealth);
    t.Add("_areaSprites", &GameManager::_areaSprites);
    t.Add("AreaImage", &GameManager::AreaImage);
    t.Add("mainCam", &GameManager::mainCam);
}

namespace {
/// The deck holder: the parent object switched on and off with the deck, if there is one.
GameObject* HolderOf(CardDeckAnimator& deck) { return deck.gameObject().parent(); }

void SwitchDeckOn(CardDeckAnimator& deck) {
    if (GameObject* holder = HolderOf(deck); holder && !holder->activeSelf()) holder->SetActive(true);
    if (!deck.gameObject().activeSelf()) deck.gameObject().SetActive(true);
    deck.ResumeFiring();
}

void SwitchDeckOff(CardDeckAnimator& deck) {
    deck.PauseFiring();
    if (deck.gameObject().activeSelf()) deck.gameObject().SetActive(false);
    if (GameObject* holder = HolderOf(deck); holder && holder->activeSelf()) holder->SetActive(false);
}
}  // namespace

// ---- Set-up, hero pick, pause ----------------------------------------------------------------------------------

void GameManager::Awake() {
    ReadNegativeCountersAsZero(runtime());
    _startHealth = health;
    _currentLevelIndex = ResolveCurrentLevelIndex();
    _battleSpeed = StoredBattleSpeed(runtime().prefs());
}

// ---- Speed -------------------------------------------------------------------------------------------------------

int GameManager::StoredBattleSpeed(const engine::Prefs& prefs) {
    return prefs.GetInt(PrefBattleSpeed, 1) == 2 ? 2 : 1;
}

void GameManager::SetBattleSpeed(int speed) {
    _battleSpeed = speed == 2 ? 2 : 1;
    auto& p = runtime().prefs();
    p.SetInt(PrefBattleSpeed, _battleSpeed);
    p.Save();
    ApplyBattleSpeed();
}

void GameManager::ToggleBattleSpeed() { SetBattleSpeed(_battleSpeed == 2 ? 1 : 2); }

void GameManager::ApplyBattleSpeed() {
    // The hero pick, every board and the end keep the screen's pace: the time scale is 0 there.
    const bool running = _heroPicked && runtime().time().timeScale > 0;
    runtime().time().stepsPerFrame = running ? _battleSpeed : 1;
}

int GameManager::ResolveCurrentLevelIndex() {
    LevelManager* lm = levelManager.get();
    if (!lm) return 0;
    lm->PrepareLevels();
    if (lm->levels.empty()) return 0;
    auto& p = runtime().prefs();
    // A replay chosen on the arena road plays that level once; the key is spent at once, so the battle after it
    // is the next level again.
    if (const int replay = p.GetInt(PrefReplayLevel, -1); replay >= 0) {
        p.SetInt(PrefReplayLevel, -1);
        p.Save();
        if (replay < static_cast<int>(lm->levels.size())) {
            _replayLevel = replay;
            _strength = 1.f;
            return replay;
        }
    }
    const char* key = p.HasKey(PrefNextLevelIndex) ? PrefNextLevelIndex : PrefMatchIndex;
    const LevelManager::Choice choice = lm->LevelFor(p.GetInt(key, 0));
    _strength = choice.strength;
    _repeatPass = choice.pass;
    return choice.index;
}

void GameManager::Start() {
    mainCam = engine::MainCamera(scene());
    if (engine::Camera* cam = mainCam.get()) cam->transparencySortAxis = {0, 0, 1};

    auto& p = runtime().prefs();
    if (UIManager* ui = uIManager.get()) {
        // The level about to be played is named from the start, hero pick included.
        ui->SetLevelText(LevelCaption());
        ui->SetCoins(p.GetInt(PrefGold, 0));
        ui->SetGems(PlayerRewards::Gems(p));
        ui->SetBattleStartGold(p.GetInt(PrefGold, 0));
        ui->SetHealthText(std::to_string(health));
        ui->SetWinBoardActive(false);
        ui->SetLoseBoardActive(false);
    }
    if (engine::SpriteRenderer* area = AreaImage.get()) {
        // An arena index outside the backgrounds shows arena 0's.
        int a = p.GetInt(PrefArenaIndex, 0);
        if (a < 0 || a >= static_cast<int>(_areaSprites.size())) a = 0;
        if (!_areaSprites.empty()) area->sprite = _areaSprites[a];
    }
    DeactivateAllDecks();
    StartRoutine(InitialHeroSelectionAndThenStart());
}

Routine GameManager::InitialHeroSelectionAndThenStart() {
    RoguelikeManager* rm = roguelikeManager.get();
    UIManager* ui = uIManager.get();
    std::vector<RoguelikeOption> options;
    if (rm) {
        rm->InitializeHeroSelection();
        options = rm->GetUnlockedHeroOptions();
    }
    if (ui) {
        ui->SetRougelikeText("Pick a hero");
        for (size_t i = 0; i < options.size() && i < ui->offeredCardSlots.size(); ++i)
            ui->SetRoguelikeOption(static_cast<int>(i), options[i]);
        ui->DisableSlotsWithoutImage();
        ui->SetRougelikeBoardActive(true);
    }
    PauseGameForRoguelike();
    co_await WaitForRoguelikeBoardClosed();
    _heroPicked = true;
    ResumeGameAfterRoguelike();
    ActivateDecksFromPrefs();
    StartRoutine(RunLevel());
}

engine::Wait GameManager::WaitForRoguelikeBoardClosed() {
    return engine::WaitUntil([self = Ref<GameManager>(this)] {
        GameManager* g = self.get();
        if (!g) return false;
        UIManager* u = g->uIManager.get();
        GameObject* board = u ? u->roguelikeBoard.get() : nullptr;
        return !board || !board->activeSelf();
    });
}

void GameManager::DeactivateAllDecks() {
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get()) SwitchDeckOff(*deck);
}

void GameManager::ActivateDecksFromPrefs() {
    auto& p = runtime().prefs();
    for (size_t i = 0; i < cardDeckAnimators.size() && i < 3; ++i) {
        CardDeckAnimator* deck = cardDeckAnimators[i].get();
        if (!deck) continue;
        if (p.GetInt(DeckActiveKeys[i], 0) == 1) SwitchDeckOn(*deck);
        else SwitchDeckOff(*deck);
    }
}

void GameManager::ActivateDeckAnimatorParent(int index) {
    if (index < 0 || index >= static_cast<int>(cardDeckAnimators.size())) return;
    if (CardDeckAnimator* deck = cardDeckAnimators[index].get()) SwitchDeckOn(*deck);
}

void GameManager::PauseGameForRoguelike() {
    if (_pauseDepth++ != 0) return;
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get()) deck->PauseFiring();
    runtime().time().timeScale = 0;
    engine::SetAudioPaused(runtime(), true);
}

void GameManager::ResumeGameAfterRoguelike() {
    _pauseDepth = std::max(0, _pauseDepth - 1);
    if (_pauseDepth > 0) return;
    runtime().time().timeScale = 1;
    engine::SetAudioPaused(runtime(), false);
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get(); deck && deck->gameObject().activeInHierarchy()) deck->ResumeFiring();
}

bool GameManager::PauseBoardHolds(const engine::Scene& scene) {
    const GameManager* gm = scene.FindObjectOfType<GameManager>();
    return gm && gm->_pauseBoardOpen;
}

engine::Wait GameManager::WaitRealSecondsOfPlay(engine::Component& owner, float seconds) {
    // The real-time wait's own test, with its start moved on by every frame the pause board held.
    engine::Runtime* rt = &owner.runtime();
    const engine::Scene* scene = &owner.scene();
    double start = rt->time().unscaledTime;
    return engine::WaitUntil([rt, scene, start, seconds]() mutable {
        if (PauseBoardHolds(*scene)) {
            start += rt->time().unscaledDeltaTime;
            return false;
        }
        return engine::SpanReached(rt->time().unscaledTime - start, seconds);
    });
}

bool GameManager::CanPause() const { return _heroPicked && !_pauseBoardOpen && !BattleOver(); }

void GameManager::PauseBattle() {
    if (!CanPause()) return;
    _pauseBoardOpen = true;
    PauseGameForRoguelike();
    engine::SetMusicPaused(runtime(), true);
    if (UIManager* ui = uIManager.get()) ui->SetPauseBoardActive(true);
}

void GameManager::ClosePauseBoard() {
    if (!_pauseBoardOpen) return;
    _pauseBoardOpen = false;
    engine::SetMusicPaused(runtime(), false);
    if (UIManager* ui = uIManager.get()) ui->SetPauseBoardActive(false);
}

void GameManager::ResumeBattle() {
    if (!_pauseBoardOpen) return;
    ClosePauseBoard();
    ResumeGameAfterRoguelike();
}

void GameManager::GiveUpBattle() {
    if (!_pauseBoardOpen) return;
    _gaveUp = true;
    ClosePauseBoard();
    // Time stays stopped: the lose board follows once the pause board has gone. The fortress has not fallen: it
    // keeps the health it had, and the board says the battle was given up.
    const UIManager* ui = uIManager.get();
    BeginLoss(ui ? ui->panelTweenTime * 0.3f : 0.f);
}

void GameManager::OnDestroy() {
    // The next scene starts at the screen's pace.
    runtime().time().stepsPerFrame = 1;
    if (_subscribed) {
        _enemyDestroyedSub.Reset();
        _subscribed = false;
    }
}

// ---- Level run and waves ---------------------------------------------------------------------------------------

Routine GameManager::RunLevel() {
    LevelManager* lm = levelManager.get();
    if (!lm || _currentLevelIndex < 0 || _currentLevelIndex >= static_cast<int>(lm->levels.size()) ||
        lm->levels[_currentLevelIndex].waves.empty()) {
        runtime().log().Error("[GameManager] No level with waves to play at index " +
                              std::to_string(_currentLevelIndex));
        co_return;
    }
    std::vector<Wave> waves = lm->levels[_currentLevelIndex].waves;
    const int n = static_cast<int>(waves.size());
    _waveRoots.assign(n, Ref<GameObject>());
    _waveCountsDeclared.assign(n, 0);
    _cumuCounts.assign(n, 0);
    _waveSpawnFinished.assign(n, false);
    _waveSpawned.assign(n, false);
    _roguelikeShown.assign(n, false);
    _offerPending.assign(n, false);
    for (int w = 0; w + 1 < n; ++w) _offerPending[w] = waves[w].RoguelikeBool;
    _totalEnemies = 0;
    _totalKills = 0;

    for (int w = 0; w < n; ++w) {
        int d = waves[w].DeclaredCount();
        _waveCountsDeclared[w] = d;
        _totalEnemies += d;
        _cumuCounts[w] = d + (w > 0 ? _cumuCounts[w - 1] : 0);
        GameObject* root = scene().CreateObject("Wave " + std::to_string(w + 1), enemyParent.get());
        root->SetLocalPosition({0, 0, 0});
        _waveRoots[w] = root;
    }
    _levelRunning = true;

    if (UIManager* ui = uIManager.get()) {
        ui->SetLevelText(LevelCaption());
        ui->SetWaveText("Wave " + std::to_string(n > 0 ? 1 : 0) + "/" + std::to_string(n));
        ui->SetSliderValue(0);
    }
    if (!_subscribed) {
        _enemyDestroyedSub = EnemyBehaviour::OnEnemyDestroyed(runtime()).Subscribe(
            [self = Ref<GameManager>(this)](EnemyBehaviour& eb) {
                if (GameManager* g = self.get()) g->HandleEnemyDestroyed(&eb);
            });
        _subscribed = true;
    }

    co_await SpawnWave(0, _waveCountsDeclared[0], waves[0], _waveRoots[0]);
    _waveSpawnFinished[0] = true;
    _waveSpawned[0] = true;
    StartRoutine(MidpointSpawnCoordinator(waves));
    runtime().log().Info(std::string("RoguelikeBool: ") + (waves[0].RoguelikeBool ? "True" : "False"));
    StartRoutine(RoguelikeCoordinator(waves));

    // A battle lost (or whose fortress has just fallen) is not won as well, unless a continue lifts the loss.
    co_await engine::WaitUntil([self = Ref<GameManager>(this)] {
        GameManager* g = self.get();
        // An end that comes due while the pause board shows waits for Resume.
        return g && !g->_pauseBoardOpen && !g->_loseStarted && g->health > 0 && g->_totalKills >= g->_totalEnemies;
    });

    // The win path.
    _winStarted = true;
    DismissOfferForTheEnd();
    if (isReplay()) {
        // A replay moves no progress, and its next level is the one the player has reached.
        _levelRaisedByWin = true;
    } else {
        AdvanceProgressOnWin();
        BumpNextLevelIndexAfterWin();
    }
    RecordWinRewards();
    co_await engine::WaitRealSeconds(IntervalWave);
    runtime().time().timeScale = 0;
    engine::SetAudioPaused(runtime(), true);
    EnemyBehaviour::FlyCoinsHomeInRealTime(runtime());
    ClearFieldForTheEndBoard();
    runtime().analytics().GameFinished(true, 30, runtime().prefs().GetInt(PrefNextLevelIndex, 0));
    SoundManager::PlayThrough(runtime(), SoundType::Win);
    if (UIManager* ui = uIManager.get()) {
        ui->SetWinBoardActive(true);
        ui->ShowWinStars(_stars, _newBestStars);
    }
    AwardGold(30);
}

void GameManager::RecordWinRewards() {
    auto& p = runtime().prefs();
    _stars = PlayerRewards::StarsFor(health, _startHealth, starThresholds);
    const int before = PlayerRewards::BestStars(p, _currentLevelIndex);
    _newBestStars = PlayerRewards::RecordStars(p, _currentLevelIndex, _stars);
    PlayerRewards::AddCups(p, engine::ClampToInt(static_cast<long long>(std::max(0, cupsPerStar)) * _stars));
    if (_stars == 3 && before < 3) PlayerRewards::AddGems(p, std::max(0, gemsForThreeStars));
    p.Save();
    if (UIManager* ui = uIManager.get()) ui->SetGems(PlayerRewards::Gems(p));
    runtime().log().Info("[GameManager] Won level " + std::to_string(_currentLevelIndex + 1) + " with " +
                         std::to_string(_stars) + (_stars == 1 ? " star" : " stars") +
                         (_newBestStars ? " (new best)" : ""));
}

Routine GameManager::SpawnWave(int wi, int enemiesThis, Wave wave, Ref<GameObject> waveRoot) {
    // The spawn queue interleaves the kinds: pass r takes every entry whose count is above r.
    std::vector<engine::Asset<EnemySO>> queue;
    for (int r = 0; static_cast<int>(queue.size()) < enemiesThis; ++r) {
        bool appended = false;
        for (auto& entry : wave.enemies) {
            if (entry.count > r) {
                queue.push_back(entry.enemy);
                appended = true;
            }
        }
        if (!appended) break;
    }
    std::vector<float> xs = GenerateShuffledXPositions(enemySpawnXMin, enemySpawnXMax, enemiesThis);

    for (size_t i = 0; i < queue.size(); ++i) {
        EnemySO* record = queue[i].get();
        if (!record || !record->enemyTemplate) {
            runtime().log().Error("[SpawnWave] Missing enemy record or template at queue index " + std::to_string(i) +
                                  " of wave " + std::to_string(wi + 1));
            ForgetSkippedUnit(wi);
            continue;
        }
        // The queue never outgrows the declared count, so every queued unit has its own point.
        const float x = i < xs.size() ? xs[i] : (enemySpawnXMin + enemySpawnXMax) / 2;
        while (!IsSpawnPositionClear(x)) co_await engine::WaitSeconds(checkIntervalGroup);

        const float z = spawnZStart + spawnZStep * static_cast<float>(_spawnSequenceIndex);
        _spawnSequenceIndex += 1;
        GameObject* parent = waveRoot.get();
        GameObject* unit = scene().Instantiate(*record->enemyTemplate.root, {x, enemySpawnY, z}, 0, parent);
        EnemyBehaviour* eb = unit->GetComponentInChildren<EnemyBehaviour>(true);
        if (!eb) {
            runtime().log().Error("[SpawnWave] Enemy template " + record->enemyTemplate.path +
                                  " has no EnemyBehaviour");
            // Nothing of it can walk or die: it would only hold its spawn point for good.
            scene().Destroy(*unit);
            ForgetSkippedUnit(wi);
            continue;
        }
        eb->health = Strengthened(record->health);
        eb->attack = Strengthened(record->attack);
        eb->moveSpeed = record->moveSpeed;
        eb->rewardGold = record->rewardedGold;
        if (unit->GetComponentInChildren<EnemyHealthBar>(true)) SoundManager::PlayThrough(runtime(), SoundType::BossEnter);
        eb->onFortressDamage = [self = Ref<GameManager>(this)](int amount) {
            if (GameManager* g = self.get()) g->TakeDamage(amount);
        };
        co_await engine::WaitSeconds(checkInterval);
    }
}

int GameManager::Strengthened(int value) const {
    if (_strength == 1.f) return value;
    const double v = std::round(static_cast<double>(value) * _strength);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
}

std::vector<float> GameManager::GenerateShuffledXPositions(float min, float max, int count) {
    std::vector<float> xs;
    if (count <= 0) return xs;
    if (count == 1) {
        xs.push_back((min + max) / 2);
        return xs;
    }
    const float step = (max - min) / static_cast<float>(count - 1);
    for (int k = 0; k < count; ++k) xs.push_back(min + step * static_cast<float>(k));
    auto& rng = runtime().random();
    for (int k = 0; k < count; ++k) std::swap(xs[k], xs[rng.Range(k, count)]);
    return xs;
}

bool GameManager::IsSpawnPositionClear(float x) const {
    GameObject* parent = enemyParent.get();
    if (!parent) return true;
    for (GameObject* waveRoot : parent->children())
        for (GameObject* unit : waveRoot->children()) {
            engine::Vec3 p = unit->position();
            if (std::fabs(p.x - x) < 0.5f && std::fabs(p.y - enemySpawnY) < 0.5f) return false;
        }
    return true;
}

Routine GameManager::MidpointSpawnCoordinator(std::vector<Wave> waves) {
    const int n = static_cast<int>(waves.size());
    for (int wi = 0; wi + 1 < n; ++wi) {
        const int nextLevel = runtime().prefs().GetInt(PrefNextLevelIndex, 0);
        runtime().log().Info("Wawe " + std::to_string(nextLevel) + " " + std::to_string(wi));
        checkInterval = (nextLevel >= 4 && wi + 1 >= 7) ? 0.6f : 1.0f;
        co_await engine::WaitRealSeconds(0);
        co_await engine::WaitUntil([self = Ref<GameManager>(this), wi] {
            GameManager* g = self.get();
            return g && g->_waveSpawnFinished[wi];
        });
        runtime().log().Info("WaveIsFullyDeadByCumulative: ");
        if (_waveSpawned[wi + 1]) continue;
        _waveSpawned[wi + 1] = true;
        co_await SpawnWave(wi + 1, _waveCountsDeclared[wi + 1], waves[wi + 1], _waveRoots[wi + 1]);
        _waveSpawnFinished[wi + 1] = true;
    }
}

void GameManager::ForgetSkippedUnit(int wi) {
    const int n = static_cast<int>(_cumuCounts.size());
    if (wi < 0 || wi >= n || _waveCountsDeclared[wi] <= 0) return;
    _waveCountsDeclared[wi] -= 1;
    for (int w = wi; w < n; ++w) _cumuCounts[w] -= 1;
    _totalEnemies -= 1;
    UpdateWaveUIFromTotals();
}

void GameManager::HandleEnemyDestroyed(EnemyBehaviour* eb) {
    if (!eb) return;
    _totalKills += 1;
    AwardGold(eb->rewardGold);
    UpdateWaveUIFromTotals();
}

void GameManager::AwardGold(int amount) {
    auto& p = runtime().prefs();
    const int g = engine::SaturatingAdd(p.GetInt(PrefGold, 0), amount);
    p.SetInt(PrefGold, g);
    p.Save();
    if (UIManager* ui = uIManager.get()) ui->SetCoins(g);
}

bool GameManager::WaveIsFullyDeadByCumulative(int waveIndex) const {
    if (waveIndex < 0 || waveIndex >= static_cast<int>(_cumuCounts.size())) return false;
    return _totalKills >= _cumuCounts[waveIndex];
}

void GameManager::UpdateWaveUIFromTotals() {
    const int n = static_cast<int>(_cumuCounts.size());
    int c = 0;
    // A cleared wave that ends in an offer stays the wave shown (with its bar full) until its offer has closed:
    // the board says "Wave 2 complete!", so the HUD above it must not read "Wave 3/3" yet.
    bool held = false;
    while (c < n && _totalKills >= _cumuCounts[c]) {
        if (!BattleOver() && c < static_cast<int>(_offerPending.size()) && _offerPending[c]) {
            held = true;
            break;
        }
        ++c;
    }
    const int a = n == 0 ? 0 : std::min(std::max(c + 1, 1), n);
    float p = 1;
    if (c < n && !held) {
        const int previous = c > 0 ? _cumuCounts[c - 1] : 0;
        const int m = std::max(1, _waveCountsDeclared[c]);
        p = std::clamp(static_cast<float>(std::max(0, _totalKills - previous)) / static_cast<float>(m), 0.f, 1.f);
    }
    if (UIManager* ui = uIManager.get()) {
        ui->SetWaveText("Wave " + std::to_string(a) + "/" + std::to_string(n));
        ui->SetSliderValue(p);
    }
}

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
            return g && !g->_pauseBoardOpen && g->WaveIsFullyDeadByCumulative(wi);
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
