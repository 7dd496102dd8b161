// SPDX-License-Identifier: MIT
#include "Scripts/battle/GameManager.h"

#include <algorithm>
#include <string>

#include <algorithm>
#include <string>

#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/shared/BattlePause.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/battle/UIManager.h"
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

// Prepares a battle and controls its pace, from the saved settings to the pause board. Awake
// resolves the level and speed, which Start relies on when it fills the HUD, switches the decks
// off and launches the hero pick. That routine holds the battle paused until the board closes,
// then switches decks on by their saved keys and starts the level. Offers and the player's pause
// share one depth counter, so time runs again only when the last of them is undone. The pause
// board's open state is kept apart from that counter, through BattlePause.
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
    // Reverse order of switching on: firing is paused while the deck is still active, and the
    // holder goes last.
    deck.PauseFiring();
    if (deck.gameObject().activeSelf()) deck.gameObject().SetActive(false);
    if (GameObject* holder = HolderOf(deck); holder && holder->activeSelf()) holder->SetActive(false);
}
}  // namespace

// ---- Set-up, hero pick, pause ----------------------------------------------------------------------------------

void GameManager::Awake() {
    ReadNegativeCountersAsZero(runtime());
    // Taken before any damage, because a gem continue falls back to this value when continueHealth
    // is 0 or less.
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
    // Takes effect without waiting for the next Update; on a paused battle the steps stay at 1
    // until time runs again.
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
    // Must come before the list is tested or measured below.
    lm->PrepareLevels();
    if (lm->levels.empty()) return 0;
    auto& p = runtime().prefs();
    // A replay chosen on the arena road plays that level once; the key is spent at once, so the battle after it
    // is the next level again.
    if (const int replay = p.GetInt(PrefReplayLevel, -1); replay >= 0) {
        p.SetInt(PrefReplayLevel, -1);
        p.Save();
        // An index past the list is dropped, though its key is already spent: with 12 levels, a
        // stored 12 falls through to the normal choice and the battle does not count as a replay.
        if (replay < static_cast<int>(lm->levels.size())) {
            _replayLevel = replay;
            _strength = 1.f;
            return replay;
        }
    }
    // Presence of the key decides, not its value: a stored 0 is still used instead of the match
    // index.
    const char* key = p.HasKey(PrefNextLevelIndex) ? PrefNextLevelIndex : PrefMatchIndex;
    const LevelManager::Choice choice = lm->LevelFor(p.GetInt(key, 0));
    _strength = choice.strength;
    _repeatPass = choice.pass;
    return choice.index;
}

void GameManager::Start() {
    mainCam = engine::MainCamera(scene());
    // Transparent sprites are ordered along Z alone, so the Z given to each spawned unit decides
    // the overlap, not its height on the field.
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
        // The empty check is needed because the fallback index 0 is itself out of range in an
        // empty list; the renderer then keeps its sprite.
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
        // The shorter list sets the limit: five options and three slots show the first three
        // options.
        for (size_t i = 0; i < options.size() && i < ui->offeredCardSlots.size(); ++i)
            ui->SetRoguelikeOption(static_cast<int>(i), options[i]);
        ui->DisableSlotsWithoutImage();
        ui->SetRougelikeBoardActive(true);
    }
    PauseGameForRoguelike();
    co_await WaitForRoguelikeBoardClosed();
    // Set only after the board has closed, since it unlocks both the player's pause and the faster
    // battle speed.
    _heroPicked = true;
    ResumeGameAfterRoguelike();
    ActivateDecksFromPrefs();
    StartRoutine(RunLevel());
}

engine::Wait GameManager::WaitForRoguelikeBoardClosed() {
    // The condition is tested later, possibly after this object is gone, so it holds a Ref and
    // looks the manager up each time instead of capturing a raw pointer.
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
    // The bound of 3 is the length of DeckActiveKeys; a deck beyond it has no key and is left as
    // it was.
    for (size_t i = 0; i < cardDeckAnimators.size() && i < 3; ++i) {
        CardDeckAnimator* deck = cardDeckAnimators[i].get();
        // An empty entry is skipped without shifting the others, because position ties a deck to
        // its key.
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
    // Only the step from 0 to 1 stops anything. With an offer open (1) and the player's pause on
    // top (2), Resume goes back to 1 and time stays stopped until the offer ends.
    if (_pauseDepth++ != 0) return;
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get()) deck->PauseFiring();
    runtime().time().timeScale = 0;
    engine::SetAudioPaused(runtime(), true);
}

void GameManager::ResumeGameAfterRoguelike() {
    // Clamped so that an unmatched call cannot leave -1: the next pause would then see a depth
    // other than 0 and return without stopping time.
    _pauseDepth = std::max(0, _pauseDepth - 1);
    if (_pauseDepth > 0) return;
    runtime().time().timeScale = 1;
    engine::SetAudioPaused(runtime(), false);
    // Decks that are switched off, or sit under an inactive holder, stay paused.
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get(); deck && deck->gameObject().activeInHierarchy()) deck->ResumeFiring();
}

bool GameManager::pauseBoardOpen() const { return BattlePause::BoardHolds(scene()); }

bool GameManager::CanPause() const { return _heroPicked && !pauseBoardOpen() && !BattleOver(); }

void GameManager::PauseBattle() {
    // Refusing a second call while the board shows keeps it to one depth step per opened board,
    // which ResumeBattle undoes once.
    if (!CanPause()) return;
    BattlePause::SetBoardOpen(scene(), true);
    PauseGameForRoguelike();
    engine::SetMusicPaused(runtime(), true);
    if (UIManager* ui = uIManager.get()) ui->SetPauseBoardActive(true);
}

// Leaves the pause depth and the time scale alone. ResumeBattle undoes the pause itself
// afterwards, while the paths that end the battle keep it.
void GameManager::ClosePauseBoard() {
    if (!pauseBoardOpen()) return;
    BattlePause::SetBoardOpen(scene(), false);
    engine::SetMusicPaused(runtime(), false);
    if (UIManager* ui = uIManager.get()) ui->SetPauseBoardActive(false);
}

void GameManager::ResumeBattle() {
    // Without this test a stray call would undo the pause of an offer board.
    if (!pauseBoardOpen()) return;
    ClosePauseBoard();
    ResumeGameAfterRoguelike();
}

void GameManager::GiveUpBattle() {
    if (!pauseBoardOpen()) return;
    // Must be set before BeginLoss, which reads it to decide whether health drops to 0; it also
    // rules out the gem continue.
    _gaveUp = true;
    ClosePauseBoard();
    // Time stays stopped: the lose board follows once the pause board has gone. The fortress has not fallen: it
    // keeps the health it had, and the board says the battle was given up.
    const UIManager* ui = uIManager.get();
    // The delay is counted in real seconds, so it passes although time is stopped: a tween time of
    // 0.5 gives 0.15 seconds.
    BeginLoss(ui ? ui->panelTweenTime * 0.3f : 0.f);
}

void GameManager::OnDestroy() {
    // The next scene starts at the screen's pace.
    runtime().time().stepsPerFrame = 1;
    BattlePause::SetBoardOpen(scene(), false);
    // NextLevel may have dropped the subscription already; the flag keeps the two in step.
    if (_subscribed) {
        _enemyDestroyedSub.Reset();
        _subscribed = false;
    }
}

}  // namespace game
