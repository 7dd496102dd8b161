// SPDX-License-Identifier: MIT
// The level run: spawn points, the spawn queue held by a unit on the next point, depth stepping across waves, wave
// pacing by level, kills and gold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/Slider.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// Builds one level object with a wave of test units for each count, in the order given; {1, 0, 2}
// gives three waves with the middle one empty. It adds no array brackets, so that the pacing test
// can join several of these into one list.
std::string LevelObject(std::initializer_list<int> counts) {
    std::string s = R"({"waves": [)";
    bool first = true;
    for (int c : counts) {
        s += std::string(first ? "" : ", ") + WaveJson(c);
        first = false;
    }
    return s + "]}";
}

// Wraps a single level in the array that the scene's level manager takes, so these battles have
// only level index 0 to play.
std::string Level(std::initializer_list<int> counts) {
    std::string s = "[";
    s += LevelObject(counts);
    return s + "]";
}

TEST(BattleLevelRun, SpawnPointsAreEvenlySpacedAndShuffled) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, Level({1}));
    auto xs = b.gm.GenerateShuffledXPositions(-1.5f, 1.5f, 5);
    std::vector<float> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    // Five points with both ends included lie 3 / 4 = 0.75 apart. The expected values have exact
    // float forms, so they are compared without a tolerance.
    EXPECT_EQ(sorted, (std::vector<float>{-1.5f, -0.75f, 0.f, 0.75f, 1.5f}));
    bool shuffled = false;
    // One draw may come out sorted by chance, so up to twenty more are made and the loop stops at
    // the first that is not.
    for (int i = 0; i < 20 && !shuffled; ++i) shuffled = b.gm.GenerateShuffledXPositions(-1.5f, 1.5f, 5) != sorted;
    EXPECT_TRUE(shuffled) << "the order is drawn";
    // A lone point goes to the middle of the range, where a step of range / (count - 1) would
    // divide by zero. Counts of zero and below give an empty list.
    EXPECT_EQ(b.gm.GenerateShuffledXPositions(-1.5f, 1.5f, 1), std::vector<float>{0.f});
    EXPECT_TRUE(b.gm.GenerateShuffledXPositions(-1.5f, 1.5f, 0).empty());
    EXPECT_TRUE(b.gm.GenerateShuffledXPositions(-1.5f, 1.5f, -2).empty());
}

TEST(BattleLevelRun, WavesSpawnUnderTheirRootsWithDepthSteppingAcrossTheBattle) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, Level({2, 3}));
    PickHero(b, "Wizard");
    // The condition also acts: before each count it moves the units off the spawn line. Test units
    // have moveSpeed 0, so without this they would stand on their points and hold back later units
    // that need the same x.
    ASSERT_TRUE(StepUntil(*rt, [&] {
        ClearSpawnLine(b.gm);
        return UnitRoots(b.gm).size() == 5;
    }));
    ASSERT_EQ(b.gm.enemyParent->childCount(), 2u);
    EXPECT_EQ(b.gm.enemyParent->GetChild(0)->name(), "Wave 1");
    EXPECT_EQ(b.gm.enemyParent->GetChild(1)->name(), "Wave 2");
    EXPECT_EQ(b.gm.enemyParent->GetChild(0)->childCount(), 2u);
    auto units = UnitRoots(b.gm);
    std::vector<float> waveTwoXs;
    for (size_t n = 0; n < units.size(); ++n) {
        // Depth goes on counting across waves: the first unit of wave two is n = 2 and stands at
        // 0.86, not at 0.84 again.
        EXPECT_NEAR(units[n]->position().z, 0.84f + 0.01f * static_cast<float>(n), 1e-5f) << "unit " << n;
        auto* eb = units[n]->GetComponentInChildren<EnemyBehaviour>(true);
        ASSERT_NE(eb, nullptr);
        EXPECT_EQ(eb->health, 10);
        EXPECT_EQ(eb->attack, 5);
        EXPECT_EQ(eb->rewardGold, 2);
        // This has to be an ASSERT, since the end of the test calls the handler of the first unit.
        ASSERT_TRUE(eb->onFortressDamage) << "every unit strikes through the controller";
        if (n >= 2) waveTwoXs.push_back(units[n]->position().x);
    }
    std::sort(waveTwoXs.begin(), waveTwoXs.end());
    // Wave two spreads its three units over the whole range, 1.5 apart. They spawn in a drawn
    // order, hence the sort.
    EXPECT_EQ(waveTwoXs, (std::vector<float>{-1.5f, 0.f, 1.5f}));
    EXPECT_EQ(b.gm.totalEnemies(), 5);
    // The counts are running totals: 2, then 2 + 3 = 5.
    EXPECT_EQ(b.gm.cumuCounts(), (std::vector<int>{2, 5}));
    auto* eb = units[0]->GetComponentInChildren<EnemyBehaviour>(true);
    // Calling the handler by hand stands in for a strike on the fortress: one attack of 5 leaves
    // 95.
    eb->onFortressDamage(eb->attack);
    EXPECT_EQ(b.gm.health, 95);
}

TEST(BattleLevelRun, AUnitOnTheNextSpawnPointHoldsTheQueue) {
    // Two waves of one unit each spawn at the middle of the line; a unit holds its own x, so the first one, standing
    // still, keeps the point taken until it moves down.
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, Level({1, 1}));
    PickHero(b, "Inventor");
    ASSERT_TRUE(StepUntil(*rt, [&] { return UnitRoots(b.gm).size() == 1; }));
    engine::GameObject* first = UnitRoots(b.gm)[0];
    ASSERT_FLOAT_EQ(first->position().x, 0.f);
    const float y = b.gm.enemySpawnY;
    struct Place {
        float x, dy;  // the point tested, the unit's height above the spawn line
        bool blocks;
    };
    // The blocked area is a box, not a circle: at -0.3 and 0.49 the distance is about 0.57, yet
    // the point is taken because each axis alone is under 0.5. Exactly 0.5 on either axis is
    // already clear.
    for (const Place& p : {Place{0.49f, 0.f, true}, Place{-0.3f, 0.49f, true}, Place{-0.2f, -0.49f, true},
                           Place{0.5f, 0.f, false}, Place{0.f, -0.5f, false}, Place{0.f, 0.5f, false}}) {
        // No frame is stepped in this loop, so the waiting unit cannot spawn while a row leaves
        // the point free.
        first->SetPosition({0, y + p.dy, first->position().z});
        EXPECT_EQ(b.gm.IsSpawnPositionClear(p.x), !p.blocks) << p.x << ", " << p.dy;
    }
    // 0.2 below the line is still inside the box. The 120 frames are four times what the waiting
    // unit gets below once the point is free, so a queue that was not held would show here.
    first->SetPosition({0, y - 0.2f, first->position().z});
    testing_support::Step(*rt, 120);
    EXPECT_EQ(UnitRoots(b.gm).size(), 1u) << "held back while the point is taken";
    EXPECT_FLOAT_EQ(first->position().x, 0.f);
    first->SetPosition({0, y - 0.5f, first->position().z});  // walked 0.5 down: free
    ASSERT_TRUE(StepUntil(*rt, [&] { return UnitRoots(b.gm).size() == 2; }, 30));
    EXPECT_FLOAT_EQ(UnitRoots(b.gm)[1]->position().x, 0.f);
}

TEST(BattleLevelRun, LaterWavesWaitLongerAfterEachUnitAndFasterFromLevelFive) {
    // These are indices from zero, so 4 is the fifth level; the pair stands on both sides of the
    // change in pace.
    for (int level : {3, 4}) {
        auto rt = MakeBattleRuntime();
        rt->prefs().SetInt("NextLevelIndex", level);
        // Every level the same ten single-unit waves; the store picks the last.
        std::string levels = "[";
        // Writes level + 1 levels, because a stored index past the end would be clamped to a lower
        // one.
        for (int i = 0; i <= level; ++i) {
            if (i) levels += ", ";
            levels += LevelObject({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        }
        levels += "]";
        Battle b = LoadBattle(*rt, levels);
        PickHero(b, "Wizard");
        std::vector<double> spawnTimes;
        ASSERT_TRUE(StepUntil(*rt, [&] {
            // Every wave here is one unit at the middle of the line, so without this the gaps
            // would measure a blocked spawn point, not the pacing.
            ClearSpawnLine(b.gm);
            while (spawnTimes.size() < UnitRoots(b.gm).size()) spawnTimes.push_back(rt->time().time);
            return spawnTimes.size() == 10;
        }, 2000));
        for (int w = 0; w + 1 < 10; ++w) {
            // w is the gap after wave w + 1. The first gap is 0.1 and the others 1.0, except at
            // level index 4, where the gaps after waves 8 and 9 (w of 7 and 8) are 0.6.
            double want = w == 0 ? 0.1 : (level >= 4 && w >= 7 ? 0.6 : 1.0);
            // Times are noted in whole frames, so about three frames of slack are allowed. That is
            // 0.058, well below the 0.4 between the two later paces.
            EXPECT_NEAR(spawnTimes[w + 1] - spawnTimes[w], want, 3.5 / 60) << "level " << level << " wave " << w + 1;
        }
        EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Info, "Wawe " + std::to_string(level) + " 8"));
        EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Info, "RoguelikeBool: False"));
    }
}

TEST(BattleLevelRun, KillsAwardGoldAndWaveCountsSkipEmptyWaves) {
    auto rt = MakeBattleRuntime();
    // Gold saved earlier has to be added to, not replaced: 7 plus the test unit's reward of 2 is
    // 9.
    rt->prefs().SetInt("gold", 7);
    Battle b = LoadBattle(*rt, Level({1, 0, 2}));
    PickHero(b, "Wizard");
    Kill(b, 1);
    EXPECT_EQ(b.prefs.GetInt("gold", 0), 9);
    EXPECT_TRUE(b.gm.WaveIsFullyDeadByCumulative(0));
    // The running totals are 1, 1 and 3, so a single kill covers the first two waves while the
    // third still needs two more.
    EXPECT_TRUE(b.gm.WaveIsFullyDeadByCumulative(1)) << "an empty wave is cleared with the one before";
    EXPECT_FALSE(b.gm.WaveIsFullyDeadByCumulative(2));
    EXPECT_FALSE(b.gm.WaveIsFullyDeadByCumulative(3)) << "outside the waves";
    EXPECT_FALSE(b.gm.WaveIsFullyDeadByCumulative(-1));
}

}  // namespace

namespace {

// A unit skipped at spawn (an explicit null kind, or a template without a unit on it) leaves its wave's counts: the
// caption, the bar and the end of the level follow the units that really walked.
TEST(BattleLevelRun, UnitsSkippedAtSpawnLeaveTheCountsSoTheLevelCanEnd) {
    auto rt = MakeBattleRuntime();
    // This template has a root but no EnemyBehaviour, so its kind is found by name and still
    // yields no unit.
    engine::GameObject* inert = rt->templates().CreateObject("test_inert");
    auto kind = std::make_unique<EnemySO>();
    kind->enemyTemplate.root = inert;
    kind->enemyTemplate.path = "test/inert";
    rt->assets().Add("enemy", "inert", std::move(kind));
    // The entries are written by hand because WaveJson only names the working kind. The waves
    // declare 1, 3 and 2 units.
    const std::string levels = R"([{"waves": [)" + WaveJson(1) +
                               R"(, {"enemies": [{"enemy": "enemy:unit", "count": 1}, {"enemy": null, "count": 1},
                                                 {"enemy": "enemy:inert", "count": 1}]},
                                 {"enemies": [{"enemy": null, "count": 2}]}]}])";
    Battle b = LoadBattle(*rt, levels);
    PickHero(b, "Wizard");
    EXPECT_EQ(b.gm.totalEnemies(), 6) << "declared before anything spawned";
    Kill(b, 1);
    ClearSpawnLine(b.gm);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.totalEnemies() == 2; }, 600)) << "four skipped at spawn";
    // Wave two keeps one of its three units and wave three none, so the totals are 1, 1 + 1 = 2
    // and 2 again.
    EXPECT_EQ(b.gm.cumuCounts(), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(LabelText(b.ui.waveTxt), "Wave 2/3");
    EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 4);
    EXPECT_EQ(UnitRoots(b.gm).size(), 1u) << "the inert object does not stay to hold its spawn point";
    Kill(b, 1);
    EXPECT_EQ(LabelText(b.ui.waveTxt), "Wave 3/3");
    EXPECT_FLOAT_EQ(b.ui.slider->GetComponent<engine::Slider>()->value(), 1.f);
    // Wave three has no unit whose death could end the level, so the end must come from the
    // lowered total.
    EXPECT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 60)) << "the level ends";
}

// The offer after a wave says "Wave 2 complete!": the HUD above it names that wave, its bar full, until the board
// has closed; then the next wave.
TEST(BattleLevelRun, TheHudNamesTheWaveJustClearedWhileItsOfferShows) {
    auto rt = MakeBattleRuntime();
    // Only the middle wave carries an offer, so the move from wave one to two can be compared with
    // the one that waits for a board.
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(1) + ", " + WaveJson(1, true) + ", " + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    auto* bar = b.ui.slider->GetComponent<engine::Slider>();
    Kill(b, 1);
    EXPECT_EQ(LabelText(b.ui.waveTxt), "Wave 2/3");
    EXPECT_FLOAT_EQ(bar->value(), 0.f);
    Kill(b, 1);
    // Checking every frame covers the wait before the board opens as well as the time it shows; a
    // brief jump to the next wave would be missed by one check at the end.
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(LabelText(b.ui.waveTxt), "Wave 2/3") << frame;
        EXPECT_FLOAT_EQ(bar->value(), 1.f) << frame;
        testing_support::Step(*rt);
    }
    ASSERT_TRUE(b.board.activeSelf());
    EXPECT_EQ(LabelText(b.ui.roguelikeText), "Wave 2 complete!\nChoose an option:");
    TapSlot(b, 0);
    WaitBoardClosed(b);
    EXPECT_TRUE(StepUntil(*rt, [&] { return LabelText(b.ui.waveTxt) == "Wave 3/3"; }, 3));
    EXPECT_FLOAT_EQ(bar->value(), 0.f);
}

}  // namespace
