// SPDX-License-Identifier: MIT
// What a battle pays beyond gold: the stars of a win and the level's best, cups won and lost, gems for a first
// 3-star win, and the lose board's continue that gems buy.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/shared/PlayerRewards.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// Checks what the end of a battle writes to the preference store: best stars, cups, gems and level
// progress. The first two tests call the PlayerRewards functions directly. The others seed the
// store, load a battle from the wave texts below, pick a hero, then kill units, deal damage or
// give up, and step frames until the win or lose board shows. Results are read only after that
// wait, because the boards appear some frames after the deciding event.
const std::string kOneWave = "[{\"waves\": [" + WaveJson(2) + "]}]";
const std::string kTwoLevels = "[{\"waves\": [" + WaveJson(2) + "]}, {\"waves\": [" + WaveJson(2) + "]}]";

TEST(Stars, ThresholdsArePercentsOfTheStartingHealth) {
    struct Case {
        int health, start, want;
    };
    // Both thresholds are inclusive: 49 of 100 gives one star and 50 gives two, 84 gives two and
    // 85 gives three. With a start of 20, 10 is exactly 50 percent and 17 exactly 85 percent, so
    // they land on the same bounds.
    const Case cases[] = {
        {1, 100, 1},    {49, 100, 1}, {50, 100, 2}, {84, 100, 2}, {85, 100, 3},
        {100, 100, 3},  {250, 100, 3},  // healed past its start: still three
        {0, 100, 1},                    // a win always earns one
        {10, 20, 2},    {17, 20, 3},    // the thresholds scale with the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerRewards::StarsFor(c.health, c.start, {50, 85}), c.want) << c.health << "/" << c.start;
    EXPECT_EQ(PlayerRewards::StarsFor(100, 100, {}), 1) << "no thresholds: one star";
    // One star plus four thresholds that are all met would make five without the cap.
    EXPECT_EQ(PlayerRewards::StarsFor(100, 100, {0, 0, 0, 0}), 3) << "never more than three";
}

TEST(Stars, TheBestOfEachLevelIsKeptAsAJsonArray) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    // The result tells whether the record improved. Index 2 is the third entry, so levels 0 and 1,
    // not yet won, are filled in with 0.
    EXPECT_TRUE(PlayerRewards::RecordStars(p, 2, 2));
    EXPECT_EQ(p.GetString("levelStars"), "[0,0,2]");
    EXPECT_FALSE(PlayerRewards::RecordStars(p, 2, 1)) << "a worse win keeps the best";
    EXPECT_FALSE(PlayerRewards::RecordStars(p, 2, 2));
    EXPECT_TRUE(PlayerRewards::RecordStars(p, 0, 3));
    EXPECT_EQ(p.GetString("levelStars"), "[3,0,2]");
    EXPECT_EQ(PlayerRewards::TotalStars(p), 5);
    p.SetString("levelStars", "not json");
    EXPECT_EQ(PlayerRewards::BestStars(p, 0), 0) << "an unreadable record reads as none";
    // Each entry is mended on its own instead of the whole array being dropped: 9 is cut to 3, -4
    // is raised to 0, the string reads as 0 and the valid 1 stays.
    p.SetString("levelStars", "[9,-4,\"x\",1]");
    EXPECT_EQ(PlayerRewards::LevelStars(p), (std::vector<int>{3, 0, 0, 1}));
}

TEST(Stars, AWinRecordsItsStarsCupsAndTheFirstThreeStarGems) {
    struct Case {
        int damage;
        int stars;
        std::string before;  // "levelStars" before the battle
        std::string after;
        bool newBest;
        int gems;
    };
    // The fortress starts at 100, so 10 damage leaves 90 and three stars, 30 leaves 70 and two, 60
    // leaves 40 and one.
    const Case cases[] = {
        {0, 3, "", "[3]", true, 3},
        {30, 2, "", "[2]", true, 0},
        {60, 1, "[2]", "[2]", false, 0},
        {10, 3, "[2]", "[3]", true, 3},   // the first 3-star win pays, also after an earlier win
        {0, 3, "[3]", "[3]", false, 0},   // the second does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("damage " + std::to_string(c.damage) + " after " + c.before);
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("NextLevelIndex", 0);
        p.SetInt("youCups", 40);
        // An empty text means the key stays unset, as in a save where no level has been won.
        if (!c.before.empty()) p.SetString("levelStars", c.before);
        Battle b = LoadBattle(*rt, kOneWave);
        PickHero(b, "Wizard");
        b.gm.TakeDamage(c.damage);
        Kill(b, 2);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 60));
        EXPECT_EQ(b.gm.stars(), c.stars);
        EXPECT_EQ(b.gm.newBestStars(), c.newBest);
        EXPECT_EQ(p.GetString("levelStars"), c.after);
        // A star is worth 8 cups whether or not the level's best improves: from 40, three stars
        // lead to 64, two to 56 and one to 48.
        EXPECT_EQ(p.GetInt("youCups"), 40 + 8 * c.stars);
        EXPECT_EQ(p.GetInt("gems", 0), c.gems);
        // The store starts without gems, so the amount this win paid and the new total are the
        // same number here.
        EXPECT_EQ(LabelText(b.ui.gemsTxt), std::to_string(c.gems));
        EXPECT_EQ(p.PendingCount(), 0) << "saved";
    }
}

TEST(Cups, ALossTakesAFewAndNeverGoesBelowZero) {
    // A loss costs 5 cups: 40 becomes 35, while 3 and 0 both end at 0.
    for (int cups : {40, 3, 0}) {
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("youCups", cups);
        Battle b = LoadBattle(*rt, kOneWave);
        PickHero(b, "Wizard");
        b.gm.TakeDamage(1000);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
        EXPECT_EQ(p.GetInt("youCups"), std::max(0, cups - 5)) << cups;
        EXPECT_EQ(b.gm.stars(), 0);
    }
}

TEST(GemContinue, RestoresTheFortressAndTheBattleGoesOnToItsWin) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    p.SetInt("gems", 12);
    p.SetInt("youCups", 30);
    p.SetInt("NextLevelIndex", 0);
    Battle b = LoadBattle(*rt, kOneWave);
    PickHero(b, "Wizard");
    // One of the wave's two units dies before the loss; the other must survive it so that the
    // continued battle still has something to win.
    Kill(b, 1);
    b.gm.TakeDamage(1000);
    // Two frames are enough for the loss to begin but not for its board to show, which is the
    // moment the refusal below has to cover.
    testing_support::Step(*rt, 2);
    ASSERT_TRUE(b.gm.loseStarted());
    EXPECT_FALSE(b.gm.ContinueWithGems()) << "offered from the lose board only, not before it shows";
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
    EXPECT_TRUE(b.gm.CanContinueWithGems());
    EXPECT_EQ(p.GetInt("youCups"), 25);

    ASSERT_TRUE(b.gm.ContinueWithGems());
    // A continue costs 10 gems, so 12 leaves 2.
    EXPECT_EQ(p.GetInt("gems"), 2);
    EXPECT_EQ(p.GetInt("youCups"), 30) << "the loss's cups come back";
    EXPECT_EQ(b.gm.health, 100);
    EXPECT_EQ(LabelText(b.ui.healthTxt), "100");
    EXPECT_EQ(rt->time().timeScale, 1.f);
    EXPECT_FALSE(b.gm.loseStarted());
    EXPECT_TRUE(b.gm.enabled());
    EXPECT_FALSE(b.gm.CanContinueWithGems()) << "once a battle";
    // The board may still be active when the call returns, so it gets up to 60 frames to close.
    ASSERT_TRUE(StepUntil(*rt, [&] { return !b.ui.loseBoard->activeSelf(); }, 60));

    // The battle goes on: the last unit's kill wins it, and its progress moves on as any win's would.
    Kill(b, 1);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 60));
    EXPECT_EQ(p.GetInt("NextLevelIndex"), 1);
    // Stars are counted from the restored health of 100, so the earlier fall of the fortress does
    // not lower them.
    EXPECT_EQ(b.gm.stars(), 3);
    EXPECT_EQ(p.GetString("levelStars"), "[3]");

}

TEST(GemContinue, IsRefusedWithoutEnoughGemsAfterAGiveUpAndASecondTime) {
    {
        auto rt = MakeBattleRuntime();
        // One gem short of the price of 10, the nearest amount that must be refused. The checks
        // below make sure the refusal changes nothing: the gems stay and the battle remains lost.
        rt->prefs().SetInt("gems", 9);
        Battle b = LoadBattle(*rt, kOneWave);
        PickHero(b, "Wizard");
        b.gm.TakeDamage(1000);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
        EXPECT_FALSE(b.gm.ContinueWithGems());
        EXPECT_EQ(rt->prefs().GetInt("gems"), 9);
        EXPECT_TRUE(b.gm.loseStarted());
        EXPECT_EQ(b.gm.health, 0);
    }
    {
        auto rt = MakeBattleRuntime();
        // With 50 gems the price is covered, so the refusal can only come from giving up.
        rt->prefs().SetInt("gems", 50);
        Battle b = LoadBattle(*rt, kOneWave);
        PickHero(b, "Wizard");
        b.gm.PauseBattle();
        b.gm.GiveUpBattle();
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
        EXPECT_FALSE(b.gm.CanContinueWithGems()) << "a battle given up is not revived";
        EXPECT_FALSE(b.gm.ContinueWithGems());
    }
    {
        auto rt = MakeBattleRuntime();
        rt->prefs().SetInt("gems", 50);
        Battle b = LoadBattle(*rt, kOneWave);
        PickHero(b, "Wizard");
        b.gm.TakeDamage(1000);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
        ASSERT_TRUE(b.gm.ContinueWithGems());
        b.gm.TakeDamage(1000);
        // The first loss's board may still be closing and would satisfy the wait by itself, so
        // loseStarted is asked for as well.
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.loseStarted() && b.ui.loseBoard->activeSelf(); }, 200));
        EXPECT_FALSE(b.gm.ContinueWithGems());
        // Only the first continue was paid for: 50 minus 10.
        EXPECT_EQ(rt->prefs().GetInt("gems"), 40);
    }
}

TEST(Replay, AReplayedLevelEarnsStarsButMovesNoProgress) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    // The player has reached level index 1 and replays index 0, so any progress wrongly made by
    // the replay would show up as a 2 here or in the arena index.
    p.SetInt("NextLevelIndex", 1);
    p.SetInt("Arena_Match_Index", 1);
    p.SetString("levelStars", "[1]");
    p.SetInt("replayLevel", 0);
    Battle b = LoadBattle(*rt, kTwoLevels);
    EXPECT_TRUE(b.gm.isReplay());
    EXPECT_EQ(b.gm.currentLevelIndex(), 0);
    EXPECT_EQ(p.GetInt("replayLevel"), -1) << "spent at once";
    PickHero(b, "Wizard");
    // The label counts from 1, so level index 0 reads as Lvl 1.
    EXPECT_EQ(LabelText(b.ui.levelTxt), "Lvl 1");
    Kill(b, 2);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 60));
    EXPECT_EQ(p.GetString("levelStars"), "[3]");
    EXPECT_EQ(p.GetInt("NextLevelIndex"), 1);
    EXPECT_EQ(p.GetInt("Arena_Match_Index"), 1);
    b.gm.NextLevel();
    testing_support::Step(*rt, 2);
    // The variable b still refers to the replayed battle, so the battle loaded by NextLevel is
    // looked up afresh.
    EXPECT_EQ(CurrentBattle(*rt).gm.currentLevelIndex(), 1) << "next level: the one the player has reached";
    EXPECT_EQ(p.GetInt("NextLevelIndex"), 1);
}

}  // namespace
