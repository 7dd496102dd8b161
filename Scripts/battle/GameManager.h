// SPDX-License-Identifier: MIT
#pragma once
// The battle scene's controller: chooses the level, runs the hero pick, spawns the waves, counts kills and gold,
// pauses for offers after marked waves, and ends the battle lost or won with the progress it earns.
#include <string>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "Scripts/battle/Wave.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Routine.h"

namespace engine {
class Camera;
class SpriteRenderer;
class Prefs;
class Scene;
}  // namespace engine

namespace game {

class CardDeckAnimator;
class EnemyBehaviour;
class LevelManager;
class RoguelikeManager;
class UIManager;

class GameManager : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);

    /// Deck keys of the running battle, in deck order (Inventor, Wizard, Samurai).
    static constexpr const char* DeckActiveKeys[3] = {"Deck_Inventor_Active", "Deck_Wizard_Active",
                                                      "Deck_Samurai_Active"};
    /// Hero keys of the running battle, in deck order.
    static constexpr const char* HeroKeys[3] = {"Hero_Inventor", "Hero_Wizard", "Hero_Samurai"};

    engine::Ref<LevelManager> levelManager;
    engine::Ref<UIManager> uIManager;
    engine::Ref<RoguelikeManager> roguelikeManager;
    std::vector<engine::Ref<CardDeckAnimator>> cardDeckAnimators;  // index 0 Inventor, 1 Wizard, 2 Samurai
    engine::Ref<engine::GameObject> enemyParent;                   // parent of the wave roots
    float enemySpawnY = 3.5f;                                      // world units
    float enemySpawnXMin = -1.5f;
    float enemySpawnXMax = 1.5f;
    float checkInterval = 0.1f;       // scaled seconds after each spawned unit; rewritten before later waves
    float checkIntervalGroup = 0.1f;  // scaled seconds between two tests of a blocked spawn point
    float IntervalWave = 0.1f;        // real seconds between the last kill and the win board
    int health = 100;                 // fortress health
    float spawnZStart = 0.84f;        // Z of the battle's first unit
    float spawnZStep = 0.01f;         // Z added per spawned unit
    /// Percent of the starting health the fortress must have left for a second and a third star (a win earns one).
    std::vector<int> starThresholds{50, 85};
    int cupsPerStar = 8;         // cups a win adds per star
    int cupsPerLoss = 5;         // cups a lost battle takes (never below 0)
    int gemsForThreeStars = 3;   // gems the first 3-star win of a level pays
    int continueGemPrice = 10;   // gems the lose board's continue costs (once a battle)
    int continueHealth = 0;      // fortress health after a continue; 0 or less: the starting health
    std::vector<engine::Asset<engine::Sprite>> _areaSprites;  // battle-field background per arena
    engine::Ref<engine::SpriteRenderer> AreaImage;
    engine::Ref<engine::Camera> mainCam;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// The level to play from "NextLevelIndex" (or "Arena_Match_Index" while it was never written): that level, or
    /// past the last one the level list's repeat (which also sets the enemies' strength).
    int ResolveCurrentLevelIndex();
    /// Switches every deck off and pauses its firing.
    void DeactivateAllDecks();
    /// Switches each deck on or off by its deck key.
    void ActivateDecksFromPrefs();
    /// Switches one deck (0 Inventor, 1 Wizard, 2 Samurai) on with its holder and resumes its firing.
    void ActivateDeckAnimatorParent(int index);
    /// Nested pause: the first stops time, pauses audio and suspends every deck's firing.
    void PauseGameForRoguelike();
    /// Undoes one pause; the one that reaches depth 0 restarts time, audio and the active decks.
    void ResumeGameAfterRoguelike();

    /// The player's pause (the HUD's pause button, or a key): stops the battle through the nested pause, holds the
    /// music and shows the pause board. Nothing happens during the hero pick, once the battle is ending or over,
    /// or while the pause board already shows.
    void PauseBattle();
    /// Closes the pause board and undoes its pause; an offer board beneath stays paused.
    void ResumeBattle();
    /// Closes the pause board and loses the battle the usual way: the fortress falls, the loss is reported and the
    /// lose board shows.
    void GiveUpBattle();
    /// True when PauseBattle would open the pause board.
    bool CanPause() const;
    /// True while the player's pause holds the battle (the pause board shows); the battle's parts read it through
    /// BattlePause.
    bool pauseBoardOpen() const;

    /// The battle's speed, 1 or 2: at 2 the battle runs two steps in every frame shown (units, attacks, decks,
    /// coins, waves), so it plays exactly as at 1, in half the frames; boards and the paused battle keep the
    /// screen's pace. Read from "battleSpeed" when the battle starts.
    int battleSpeed() const { return _battleSpeed; }
    /// Sets the speed (anything but 2 is 1) and saves it for later battles.
    void SetBattleSpeed(int speed);
    /// Switches between 1 and 2 (the HUD's speed button).
    void ToggleBattleSpeed();
    /// The player's speed, as stored: 2 only when "battleSpeed" reads 2.
    static int StoredBattleSpeed(const engine::Prefs& prefs);

    /// Fortress damage from a unit's strike (health points); never below 0.
    void TakeDamage(int amount);
    /// Heals the fortress by amount (health points; nothing for 0 or less), without a cap.
    void HealFortress(int amount);
    /// Restarts the battle scene for the next level (the HUD's next-level button); the level counter is raised here
    /// only when this battle's win has not already raised it.
    void NextLevel();
    /// True when the lose board may offer a continue: the fortress fell (not given up), no continue yet this
    /// battle.
    bool CanContinueWithGems() const;
    /// The lose board's gem continue: pays continueGemPrice gems, heals the fortress, gives back the cups the loss
    /// took, closes the lose board and lets the battle go on. False (nothing changes) when it cannot be paid.
    bool ContinueWithGems();
    /// Pays what the battle still owes before its scene goes: the kill reward of every unit still dying and every
    /// coin still on its way to the coin bar.
    void SettleBattleRewards();

    /// Evenly spaced points from min to max (world units), shuffled with the game's random stream.
    std::vector<float> GenerateShuffledXPositions(float min, float max, int count);
    /// False while a unit root stands within 0.5 world units of (x, enemySpawnY) on both axes.
    bool IsSpawnPositionClear(float x) const;
    /// True once the kills reach the declared count of waves 0..waveIndex together.
    bool WaveIsFullyDeadByCumulative(int waveIndex) const;
    /// Adds gold, saves it and shows the new total.
    void AwardGold(int amount);
    /// Counts a removed unit: gold reward, wave caption and bar.
    void HandleEnemyDestroyed(EnemyBehaviour* eb);
    /// The wave caption and progress bar from the kill count.
    void UpdateWaveUIFromTotals();

    engine::Routine InitialHeroSelectionAndThenStart();
    engine::Routine RunLevel();
    engine::Routine SpawnWave(int wi, int enemiesThis, Wave wave, engine::Ref<engine::GameObject> waveRoot);
    engine::Routine MidpointSpawnCoordinator(std::vector<Wave> waves);
    engine::Routine RoguelikeCoordinator(std::vector<Wave> waves);
    /// The lose board after realSeconds (2 when the fortress falls; less when the player gives up).
    engine::Routine LoseSequence(float realSeconds = 2);

    // Read-only views of the battle state.
    int currentLevelIndex() const { return _currentLevelIndex; }
    /// Stars this battle's win earned (0 until it is won) and whether they beat the level's best.
    int stars() const { return _stars; }
    bool newBestStars() const { return _newBestStars; }
    /// True when this battle replays a level won before (from the arena road): its win moves no progress.
    bool isReplay() const { return _replayLevel >= 0; }
    /// The fortress's health when the battle began.
    int startHealth() const { return _startHealth; }
    /// Factor on the health and attack of this battle's enemies (above 1 in the repeat past the last level).
    float strength() const { return _strength; }
    /// The pass of the repeat past the last level this battle plays (0: the campaign itself).
    int repeatPass() const { return _repeatPass; }
    int pauseDepth() const { return _pauseDepth; }
    bool loseStarted() const { return _loseStarted; }
    bool winStarted() const { return _winStarted; }
    int totalKills() const { return _totalKills; }
    int totalEnemies() const { return _totalEnemies; }
    const std::vector<engine::Ref<engine::GameObject>>& waveRoots() const { return _waveRoots; }
    const std::vector<int>& cumuCounts() const { return _cumuCounts; }

private:
    void AdvanceProgressOnWin();
    /// A unit's health or attack at this battle's strength.
    int Strengthened(int value) const;
    void BumpNextLevelIndexAfterWin();
    void ResetRunPrefs();
    void ResetCardSessionLevelsToOne();
    /// The battle has reached its end (won or lost, a fallen fortress included): no offer opens and no pause is
    /// undone any more.
    bool BattleOver() const {
        return health <= 0 || _loseStarted || _winStarted || (_levelRunning && _totalKills >= _totalEnemies);
    }
    /// A unit of wave wi that never walked (skipped at spawn) leaves the wave's counts and the level's total.
    void ForgetSkippedUnit(int wi);
    /// The offer board gives way to the end of the battle: it closes and its choice no longer applies. So does the
    /// pause board (its pause is left to the end, which keeps time stopped).
    void DismissOfferForTheEnd();
    /// The fortress has fallen (or the player gave up): the loss starts, once; the lose board follows after
    /// boardDelay real seconds.
    void BeginLoss(float boardDelay);
    /// Removes what would hang frozen over the field under the end board: attacks and damage numbers.
    void ClearFieldForTheEndBoard();
    /// Hides the pause board and lets the music go on.
    void ClosePauseBoard();
    engine::Prefs& prefs() const;
    void ShowHealth();
    /// Steps per frame for the engine: the player's speed while the battle runs, else 1.
    void ApplyBattleSpeed();
    /// "Lvl {0}" of the level this battle plays, from the level counter.
    std::string LevelCaption() const;
    /// Waits until the HUD's roguelike board is closed, or there is no HUD or no board to wait for.
    engine::Wait WaitForRoguelikeBoardClosed();

    /// Stars, cups and gems of a win.
    void RecordWinRewards();

    int _currentLevelIndex = 0;
    int _replayLevel = -1;  // the level index replayed from the arena road, -1 for the next level
    int _startHealth = 100;
    int _stars = 0;
    bool _newBestStars = false;
    bool _gaveUp = false;
    bool _continued = false;    // the gem continue has been used this battle
    bool _lossShown = false;    // the lose board of the current loss has come up (a continue is offered from it)
    int _lossCupsTaken = 0;     // cups the current loss took (given back by a continue)
    float _strength = 1.f;
    int _repeatPass = 0;
    int _pauseDepth = 0;
    bool _loseStarted = false;
    bool _winStarted = false;
    bool _levelRunning = false;
    bool _levelRaisedByWin = false;  // the win path has already raised "NextLevelIndex"
    bool _heroPicked = false;        // the hero pick is over
    int _battleSpeed = 1;
    std::vector<engine::Ref<engine::GameObject>> _waveRoots;
    std::vector<int> _waveCountsDeclared;
    std::vector<int> _cumuCounts;
    std::vector<bool> _waveSpawnFinished;
    std::vector<bool> _waveSpawned;
    std::vector<bool> _roguelikeShown;
    /// The wave ends in an offer that has not closed yet: the HUD names this wave until it has.
    std::vector<bool> _offerPending;
    int _totalEnemies = 0;
    int _totalKills = 0;
    bool _subscribed = false;
    engine::Subscription _enemyDestroyedSub;
    int _spawnSequenceIndex = 0;
};

}  // namespace game
