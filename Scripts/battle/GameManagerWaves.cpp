// SPDX-License-Identifier: MIT
// The battle controller's level run: the waves, their spawns, the kills and the gold they bring (GameManager.h).
#include "Scripts/battle/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemyHealthBar.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/shared/SoundManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/routine/Elapsed.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Routine;

// ---- Level run and waves ---------------------------------------------------------------------------------------

Routine GameManager::RunLevel() {
    // The index is tested against both ends before it is used, and a level with no waves is turned
    // away here, so the reads of entry 0 further down have something to read.
    LevelManager* lm = levelManager.get();
    if (!lm || _currentLevelIndex < 0 || _currentLevelIndex >= static_cast<int>(lm->levels.size()) ||
        lm->levels[_currentLevelIndex].waves.empty()) {
        runtime().log().Error("[GameManager] No level with waves to play at index " +
                              std::to_string(_currentLevelIndex));
        co_return;
    }
    // Taken as a copy because this routine is suspended many times: the list of waves it works
    // through, and hands on to the coordinators, stays the same whatever is done to the manager's
    // own list meanwhile.
    std::vector<Wave> waves = lm->levels[_currentLevelIndex].waves;
    const int n = static_cast<int>(waves.size());
    // The per-wave tables must share the length n, as they are read by wave index without further
    // checks; ForgetSkippedUnit and UpdateWaveUIFromTotals take the number of waves from
    // _cumuCounts.
    _waveRoots.assign(n, Ref<GameObject>());
    _waveCountsDeclared.assign(n, 0);
    _cumuCounts.assign(n, 0);
    _waveSpawnFinished.assign(n, false);
    _waveSpawned.assign(n, false);
    _roguelikeShown.assign(n, false);
    _offerPending.assign(n, false);
    // The loop stops one short, so the last wave's entry stays false: its clearing ends the level
    // and no offer may hold the wave display there.
    for (int w = 0; w + 1 < n; ++w) _offerPending[w] = waves[w].RoguelikeBool;
    _totalEnemies = 0;
    _totalKills = 0;

    for (int w = 0; w < n; ++w) {
        // Waves that declare 5, 8 and 3 units give _cumuCounts 5, 13, 16 and _totalEnemies 16.
        // These totals must stand before the first spawn, since kills and skipped units are
        // reckoned against them.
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
    // The flag keeps a second run from adding a second listener, which would count a kill and pay
    // its gold twice. The listener holds a Ref and tests it, so a kill reported after the manager
    // is gone does nothing.
    if (!_subscribed) {
        _enemyDestroyedSub = EnemyBehaviour::OnEnemyDestroyed(runtime()).Subscribe(
            [self = Ref<GameManager>(this)](EnemyBehaviour& eb) {
                if (GameManager* g = self.get()) g->HandleEnemyDestroyed(&eb);
            });
        _subscribed = true;
    }

    // The first wave is spawned here to its end before either coordinator starts. Its finished
    // flag must be set by then, because MidpointSpawnCoordinator waits on it before it brings the
    // second wave.
    co_await SpawnWave(0, _waveCountsDeclared[0], waves[0], _waveRoots[0]);
    _waveSpawnFinished[0] = true;
    _waveSpawned[0] = true;
    StartRoutine(MidpointSpawnCoordinator(waves));
    runtime().log().Info(std::string("RoguelikeBool: ") + (waves[0].RoguelikeBool ? "True" : "False"));
    StartRoutine(RoguelikeCoordinator(waves));

    // A battle lost (or whose fortress has just fallen) is not won as well, unless a continue lifts the loss.
    co_await engine::WaitUntil([self = Ref<GameManager>(this)] {
        // ForgetSkippedUnit lowers _totalEnemies while the battle runs, so the target is read
        // afresh at each test: 16 declared units with 2 skipped are won at 14 kills.
        GameManager* g = self.get();
        // An end that comes due while the pause board shows waits for Resume.
        return g && !g->pauseBoardOpen() && !g->_loseStarted && g->health > 0 && g->_totalKills >= g->_totalEnemies;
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
    // Comes before the wait so that the stars, cups and gems are saved even if the player leaves
    // during it; it also sets the _stars and _newBestStars that the win board shows below.
    RecordWinRewards();
    // Waits in real seconds, so the battle's speed does not change the pause before the board.
    // Time is stopped only afterwards.
    co_await engine::WaitRealSeconds(IntervalWave);
    runtime().time().timeScale = 0;
    engine::SetAudioPaused(runtime(), true);
    EnemyBehaviour::FlyCoinsHomeInRealTime(runtime());
    ClearFieldForTheEndBoard();
    // Reads the preference after the progress steps above, so the report carries the index as they
    // left it.
    runtime().analytics().GameFinished(true, 30, runtime().prefs().GetInt(PrefNextLevelIndex, 0));
    SoundManager::PlayThrough(runtime(), SoundType::Win);
    if (UIManager* ui = uIManager.get()) {
        ui->SetWinBoardActive(true);
        ui->ShowWinStars(_stars, _newBestStars);
    }
    AwardGold(30);
}

// Rates the win and pays for it, on a replay as well. Cups come with each win by its stars, 5 per
// star and 3 stars making 15, while gems come only when the level's best rises to three stars for
// the first time.
void GameManager::RecordWinRewards() {
    auto& p = runtime().prefs();
    _stars = PlayerRewards::StarsFor(health, _startHealth, starThresholds);
    // Must be read before RecordStars stores the new result; afterwards a first three-star win
    // could not be told from a repeated one and the gems would not be paid.
    const int before = PlayerRewards::BestStars(p, _currentLevelIndex);
    _newBestStars = PlayerRewards::RecordStars(p, _currentLevelIndex, _stars);
    // Multiplied as long long and then clamped, so a large cupsPerStar cannot overflow; a negative
    // one counts as 0.
    PlayerRewards::AddCups(p, engine::ClampToInt(static_cast<long long>(std::max(0, cupsPerStar)) * _stars));
    if (_stars == 3 && before < 3) PlayerRewards::AddGems(p, std::max(0, gemsForThreeStars));
    p.Save();
    if (UIManager* ui = uIManager.get()) ui->SetGems(PlayerRewards::Gems(p));
    runtime().log().Info("[GameManager] Won level " + std::to_string(_currentLevelIndex + 1) + " with " +
                         std::to_string(_stars) + (_stars == 1 ? " star" : " stars") +
                         (_newBestStars ? " (new best)" : ""));
}

// Brings one wave onto the field unit by unit, and returns once the last has been handled, which
// its callers then record in _waveSpawnFinished. The wave is passed by value so that it lives in
// the routine's own frame across the waits.
Routine GameManager::SpawnWave(int wi, int enemiesThis, Wave wave, Ref<GameObject> waveRoot) {
    // The spawn queue interleaves the kinds: pass r takes every entry whose count is above r.
    std::vector<engine::Asset<EnemySO>> queue;
    // Entries with counts 3, 1 and 2 of kinds A, B and C queue as A B C, then A C, then A.
    for (int r = 0; static_cast<int>(queue.size()) < enemiesThis; ++r) {
        bool appended = false;
        for (auto& entry : wave.enemies) {
            if (entry.count > r) {
                queue.push_back(entry.enemy);
                appended = true;
            }
        }
        // A pass that adds nothing means the entries are used up; without this stop, a declared
        // count above their sum would keep the loop running on empty passes.
        if (!appended) break;
    }
    std::vector<float> xs = GenerateShuffledXPositions(enemySpawnXMin, enemySpawnXMax, enemiesThis);

    for (size_t i = 0; i < queue.size(); ++i) {
        EnemySO* record = queue[i].get();
        if (!record || !record->enemyTemplate) {
            runtime().log().Error("[SpawnWave] Missing enemy record or template at queue index " + std::to_string(i) +
                                  " of wave " + std::to_string(wi + 1));
            // A unit that does not appear can bring no kill, so it leaves the totals; otherwise
            // the win condition would wait for it for ever.
            ForgetSkippedUnit(wi);
            continue;
        }
        // The queue never outgrows the declared count, so every queued unit has its own point.
        const float x = i < xs.size() ? xs[i] : (enemySpawnXMin + enemySpawnXMax) / 2;
        while (!IsSpawnPositionClear(x)) co_await engine::WaitSeconds(checkIntervalGroup);

        // The index runs on from wave to wave, so successive units get their own depth, one
        // spawnZStep apart, instead of sharing one.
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
        // The level's strength scales health and attack; speed and gold stay as the record has
        // them.
        eb->health = Strengthened(record->health);
        eb->attack = Strengthened(record->attack);
        eb->moveSpeed = record->moveSpeed;
        eb->rewardGold = record->rewardedGold;
        // Having an EnemyHealthBar is what marks a unit for the boss sound; the record is not
        // asked.
        if (unit->GetComponentInChildren<EnemyHealthBar>(true)) SoundManager::PlayThrough(runtime(), SoundType::BossEnter);
        eb->onFortressDamage = [self = Ref<GameManager>(this)](int amount) {
            if (GameManager* g = self.get()) g->TakeDamage(amount);
        };
        // Read again for each unit, so the value MidpointSpawnCoordinator sets applies to the wave
        // it starts next. The wait follows the last unit too, and is passed over for skipped ones.
        co_await engine::WaitSeconds(checkInterval);
    }
}

// Rounds to the nearest whole number, halves away from zero: 15 at strength 1.5 is 22.5 and
// becomes 23. The clamp is done on the double, because converting a value outside the range of int
// is undefined.
int GameManager::Strengthened(int value) const {
    if (_strength == 1.f) return value;
    const double v = std::round(static_cast<double>(value) * _strength);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
}

// Spreads count points evenly with both ends included, then shuffles them: -2 to 2 with 5 units
// gives -2, -1, 0, 1, 2 in random order. A single unit gets the middle, which also avoids dividing
// by count - 1 = 0.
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
    // Swaps entry k with one from k onward, so settled entries stay put and no point is lost or
    // doubled. It relies on Range leaving out count, as xs[count] lies past the end.
    for (int k = 0; k < count; ++k) std::swap(xs[k], xs[rng.Range(k, count)]);
    return xs;
}

// Looks through the units of all waves, since earlier ones may still stand at the spawn line. A
// unit at x 1.2 blocks a spawn at 1.0 until it is at least 0.5 away in x or y; depth is not
// compared.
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

// Starts each following wave once the one before has finished spawning, not once it has been
// killed, so waves can overlap on the field.
Routine GameManager::MidpointSpawnCoordinator(std::vector<Wave> waves) {
    const int n = static_cast<int>(waves.size());
    for (int wi = 0; wi + 1 < n; ++wi) {
        const int nextLevel = runtime().prefs().GetInt(PrefNextLevelIndex, 0);
        runtime().log().Info("Wawe " + std::to_string(nextLevel) + " " + std::to_string(wi));
        // Wave indices count from 0, so the shorter interval begins with the eighth wave, and only
        // with the stored level index at 4 or more.
        checkInterval = (nextLevel >= 4 && wi + 1 >= 7) ? 0.6f : 1.0f;
        co_await engine::WaitRealSeconds(0);
        co_await engine::WaitUntil([self = Ref<GameManager>(this), wi] {
            GameManager* g = self.get();
            return g && g->_waveSpawnFinished[wi];
        });
        runtime().log().Info("WaveIsFullyDeadByCumulative: ");
        if (_waveSpawned[wi + 1]) continue;
        // Marked before the spawn suspends, so the wave already counts as taken while its units
        // are still coming.
        _waveSpawned[wi + 1] = true;
        co_await SpawnWave(wi + 1, _waveCountsDeclared[wi + 1], waves[wi + 1], _waveRoots[wi + 1]);
        _waveSpawnFinished[wi + 1] = true;
    }
}

// Takes one unit out of its wave and out of each cumulative count from that wave on. With 5, 8 and
// 3 declared, a skip in the second wave leaves 5, 7, 3, cumulative counts 5, 12, 15 and a total of
// 15. A wave already at 0 is left alone.
void GameManager::ForgetSkippedUnit(int wi) {
    const int n = static_cast<int>(_cumuCounts.size());
    if (wi < 0 || wi >= n || _waveCountsDeclared[wi] <= 0) return;
    _waveCountsDeclared[wi] -= 1;
    for (int w = wi; w < n; ++w) _cumuCounts[w] -= 1;
    _totalEnemies -= 1;
    UpdateWaveUIFromTotals();
}

// The kill is counted without asking which wave the enemy came from, and before the display is
// refreshed, which reads the new total.
void GameManager::HandleEnemyDestroyed(EnemyBehaviour* eb) {
    if (!eb) return;
    _totalKills += 1;
    AwardGold(eb->rewardGold);
    UpdateWaveUIFromTotals();
}

// Adds to the stored balance, stopping at the limit of int instead of wrapping, and saves at once,
// so gold earned in a battle that is then left is kept.
void GameManager::AwardGold(int amount) {
    auto& p = runtime().prefs();
    const int g = engine::SaturatingAdd(p.GetInt(PrefGold, 0), amount);
    p.SetInt(PrefGold, g);
    p.Save();
    if (UIManager* ui = uIManager.get()) ui->SetCoins(g);
}

// Judges by the total alone: with cumulative counts 5, 13, 16, thirteen kills clear the first two
// waves, whichever enemies they were. An index outside the table is not cleared.
bool GameManager::WaveIsFullyDeadByCumulative(int waveIndex) const {
    if (waveIndex < 0 || waveIndex >= static_cast<int>(_cumuCounts.size())) return false;
    return _totalKills >= _cumuCounts[waveIndex];
}

// Finds the first wave not yet cleared and shows its own share of kills. With cumulative counts 5,
// 13, 16 and 7 kills, c is 1, so the text is "Wave 2/3" and the bar stands at (7 - 5) / 8 = 0.25.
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
    // Once the last wave is cleared c equals n, and the cap keeps the text at "Wave 3/3" with the
    // bar left full.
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

}  // namespace game
