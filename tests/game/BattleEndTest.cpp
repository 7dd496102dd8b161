// SPDX-License-Identifier: MIT
// The end of a battle: fortress damage and healing, the loss, the win with its progress, the restart, and which of
// them may follow another.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/analytics/Analytics.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// One level that is cleared by two kills. It is built during static initialisation, so WaveJson
// must not rely on globals set up in another source file.
const std::string kTwoWaves = "[{\"waves\": [" + WaveJson(1) + ", " + WaveJson(1) + "]}]";

// The runtime's analytics service has to be a MemoryAnalytics, because the result of the cast is
// used without a check.
const std::vector<engine::AnalyticsEvent>& Events(engine::Runtime& rt) {
    return dynamic_cast<engine::MemoryAnalytics*>(&rt.analytics())->Events();
}

// A win raises the match counter by one; once that reaches the total, the counter returns to 0 and
// the arena goes up by one. So 8 of 10 becomes 9 in the same arena, while 9 of 10 becomes match 0
// of arena 1.
TEST(BattleEnd, WinAdvancesTheArenaProgress) {
    struct Case {
        int match, total, arena;
        bool totalAbsent;
        int wantMatch, wantArena;
    };
    const Case cases[] = {
        {8, 10, 0, false, 9, 0},
        {9, 10, 0, false, 0, 1},
        {3, 0, 2, false, 0, 3},  // no matches: every win moves on
        {0, 1, 2, false, 0, 3},
        {4, 0, 0, true, 5, 0},   // absent total reads 10
    };
    for (const auto& c : cases) {
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("Arena_Match_Index", c.match);
        // An absent total and a stored 0 are different cases: the absent one counts as 10 matches,
        // whereas a 0 makes each win move on to the next arena. The key is therefore left out
        // rather than set to 0.
        if (!c.totalAbsent) p.SetInt("battlesTotal", c.total);
        p.SetInt("Arena_Index", c.arena);
        p.SetInt("battlesCompleted", 4);
        p.SetInt("NextLevelIndex", 0);
        Battle b = LoadBattle(*rt, kTwoWaves);
        PickHero(b, "Wizard");
        Kill(b, 2);
        // Waiting for the start of the win is enough, as the progress is stored at that point and
        // not when the board appears.
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.winStarted(); }, 5));
        // Reading with a default of -1 tells a counter that was stored as 0 from one that was not
        // stored at all.
        EXPECT_EQ(p.GetInt("Arena_Match_Index", -1), c.wantMatch) << "match " << c.match << " of " << c.total;
        EXPECT_EQ(p.GetInt("Arena_Index", -1), c.wantArena) << "match " << c.match << " of " << c.total;
        EXPECT_EQ(p.GetInt("battlesCompleted", -1), 5);
        EXPECT_EQ(p.GetInt("NextLevelIndex", -1), 1);
        EXPECT_EQ(p.PendingCount(), 0) << "saved";
    }
}

// The additions have to stop at INT_MAX, since overflow of a signed int is undefined. In the first
// row the match goes from INT_MAX - 2 to INT_MAX - 1, still below the total, so the arena is not
// touched. In the second the match has reached the total, so it returns to 0 while the arena stays
// at the top.
TEST(BattleEnd, CountersAtTheTopOfTheIntRangeStayThere) {
    struct Case {
        int match, total;
        int wantMatch, wantArena;
    };
    const Case cases[] = {
        {INT_MAX - 2, INT_MAX, INT_MAX - 1, INT_MAX},  // the last but one match of an endless arena
        {INT_MAX, INT_MAX, 0, INT_MAX},  // past the last: the arena would move on, but it is at the top too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("match " + std::to_string(c.match));
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("Arena_Match_Index", c.match);
        p.SetInt("battlesTotal", c.total);
        p.SetInt("Arena_Index", INT_MAX);
        p.SetInt("battlesCompleted", INT_MAX);
        p.SetInt("NextLevelIndex", INT_MAX);
        // Room for 3 more gold: the first kill brings it to INT_MAX - 1, and the 2 of the second
        // would pass the top by one.
        p.SetInt("gold", INT_MAX - 3);
        Battle b = LoadBattle(*rt, kTwoWaves);
        PickHero(b, "Wizard");
        // The label shows the zero-based index plus one, which here no longer fits an int, so the
        // sum has to be made in a wider type.
        EXPECT_EQ(b.ui.levelTxt->text, "Lvl 2147483648");
        Kill(b, 2);  // two kills of 2 gold: the second one reaches the top
        // Waits for the board and not just for the start of the win, because the 30 gold of the
        // win is paid when the board comes up.
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 30));
        EXPECT_EQ(p.GetInt("gold"), INT_MAX) << "with the 30 of the win";
        EXPECT_EQ(p.GetInt("Arena_Match_Index", -1), c.wantMatch);
        EXPECT_EQ(p.GetInt("Arena_Index", -1), c.wantArena);
        EXPECT_EQ(p.GetInt("battlesCompleted"), INT_MAX);
        EXPECT_EQ(p.GetInt("NextLevelIndex"), INT_MAX);
        b.ui.RestartGame();
        EXPECT_EQ(p.GetInt("NextLevelIndex"), INT_MAX);
    }
}

// The win comes in two stages. Once it starts, the gold is 100 + 2 * 2 = 104 and the level index
// is already 3; when the board shows, time and audio stop, 30 gold makes it 134 and the event is
// sent.
TEST(BattleEnd, WinBoardAfterTheIntervalThenThirtyGoldAndNextLevelResetsTheRun) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    p.SetInt("NextLevelIndex", 2);
    p.SetInt("gold", 100);
    Battle b = LoadBattle(*rt, kTwoWaves);
    PickHero(b, "Wizard");
    Kill(b, 2);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.winStarted(); }, 5));
    EXPECT_EQ(p.GetInt("gold", 0), 104) << "two kills of 2 gold";
    EXPECT_EQ(p.GetInt("NextLevelIndex", 0), 3);
    EXPECT_FALSE(b.ui.winBoard->activeSelf());
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 30));
    EXPECT_EQ(rt->time().timeScale, 0.f);
    EXPECT_TRUE(engine::IsAudioPaused(*rt));
    EXPECT_EQ(p.GetInt("gold", 0), 134);
    ASSERT_EQ(Events(*rt).size(), 1u);
    EXPECT_EQ(Events(*rt)[0].name, "game_finished");
    EXPECT_TRUE(Events(*rt)[0].won);
    EXPECT_EQ(Events(*rt)[0].score, 30);
    EXPECT_EQ(Events(*rt)[0].level, 3) << "the raised counter: the level just won, one-based";
    EXPECT_FALSE(b.ui.loseBoard->activeSelf());

    // Stands for a card upgraded during the run. It is an asset of the runtime and not part of the
    // scene, so loading the scene again would not by itself bring it back to 1.
    CardSO* dagger = rt->assets().Find<CardSO>("card", "wiz_dagger");
    dagger->sessionLevel = 4;
    // Counted before the restart, as there may be other listeners. The comparison follows without
    // a step in between, so the drop of one comes from RestartGame itself and not from the old
    // scene being torn down.
    const auto listeners = EnemyBehaviour::OnEnemyDestroyed(*rt).ListenerCount();
    b.ui.RestartGame();
    EXPECT_EQ(EnemyBehaviour::OnEnemyDestroyed(*rt).ListenerCount(), listeners - 1);
    EXPECT_EQ(p.GetInt("NextLevelIndex", 0), 3) << "the win raised it already";
    for (const char* k : {"Deck_Inventor_Active", "Deck_Wizard_Active", "Deck_Samurai_Active", "Hero_Inventor",
                          "Hero_Wizard", "Hero_Samurai"})
        EXPECT_EQ(p.GetInt(k, -1), 0) << k;
    EXPECT_EQ(dagger->sessionLevel, 1);
    EXPECT_EQ(p.PendingCount(), 0);
    // The old scene's controller is gone and a fresh one runs (a new scene may reuse the old one's address, so
    // the scene pointer alone cannot tell).
    const engine::Ref<GameManager> before(&b.gm);
    // RestartGame leaves the old scene in place until this step, which is why the reference above
    // could still be taken from b.gm. After it, `b` refers to destroyed objects and must not be
    // used.
    testing_support::Step(*rt);
    EXPECT_FALSE(before) << "the battle scene is loaded again";
    EXPECT_NE(rt->activeScene()->FindObjectOfType<GameManager>(), nullptr);
    EXPECT_EQ(rt->activeScene()->name(), "Game");
}

TEST(BattleEnd, LossIsDetectedOnceAndShowsTheBoardTwoRealSecondsLater) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    p.SetInt("NextLevelIndex", 5);
    p.SetInt("gold", 10);
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(3) + "]}]");
    PickHero(b, "Wizard");
    b.gm.TakeDamage(30);
    EXPECT_EQ(b.gm.health, 70);
    b.gm.TakeDamage(150);
    EXPECT_EQ(b.gm.health, 0);
    EXPECT_FALSE(b.gm.loseStarted()) << "seen by the next frame's check";
    testing_support::Step(*rt);
    EXPECT_TRUE(b.gm.loseStarted());
    b.gm.HealFortress(50);  // healing does not undo a detected loss
    testing_support::Step(*rt);
    // Two real seconds, whatever the time scale.
    rt->time().timeScale = 0.25f;
    testing_support::Step(*rt, 60 * 2 - 4);
    EXPECT_FALSE(b.ui.loseBoard->activeSelf());
    EXPECT_TRUE(Events(*rt).empty());
    testing_support::Step(*rt, 4);
    EXPECT_TRUE(b.ui.loseBoard->activeSelf());
    EXPECT_EQ(LabelText(b.ui.loseSubtitleTxt), "The fortress has fallen");
    EXPECT_EQ(rt->time().timeScale, 0.f);
    ASSERT_EQ(Events(*rt).size(), 1u);
    EXPECT_FALSE(Events(*rt)[0].won);
    EXPECT_EQ(Events(*rt)[0].score, 30);
    EXPECT_EQ(Events(*rt)[0].level, 5) << "the zero-based counter";
    EXPECT_FALSE(b.gm.enabled()) << "the controller's per-frame check is off";
    EXPECT_EQ(p.GetInt("NextLevelIndex", 0), 5);
    EXPECT_EQ(p.GetInt("gold", 0), 10);

    // Units removed after the loss still count, but the lost battle is not won.
    Kill(b, 3);
    testing_support::Step(*rt, 60);
    EXPECT_FALSE(b.gm.winStarted());
    EXPECT_FALSE(b.ui.winBoard->activeSelf());
    EXPECT_EQ(Events(*rt).size(), 1u);
    EXPECT_EQ(p.GetInt("NextLevelIndex", 0), 5);
}

TEST(BattleEnd, NoLossStartsOnceTheWinPathHasBegun) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, kTwoWaves);
    PickHero(b, "Wizard");
    Kill(b, 2);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.winStarted(); }, 5));
    b.gm.TakeDamage(500);
    // Long enough for both outcomes to show: a loss would need about 120 frames to bring up its
    // board, and the win's own board has to be up by now. The single event is then the win's.
    testing_support::Step(*rt, 200);
    EXPECT_FALSE(b.gm.loseStarted());
    EXPECT_FALSE(b.ui.loseBoard->activeSelf());
    EXPECT_TRUE(b.ui.winBoard->activeSelf());
    EXPECT_EQ(Events(*rt).size(), 1u);
}

// 40 + 250 gives 290, well above the 100 a battle starts with. A negative amount has to be
// ignored, or healing by -20 would act as damage and leave 270.
TEST(BattleEnd, HealingHasNoCapAndIgnoresNothingAmounts) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, kTwoWaves);
    b.gm.health = 40;
    b.gm.HealFortress(250);
    EXPECT_EQ(b.gm.health, 290);
    b.gm.HealFortress(0);
    b.gm.HealFortress(-20);
    EXPECT_EQ(b.gm.health, 290);
}

// The first board is the hero pick. Closing it without a hero leaves no deck active, so when the
// first wave's offer comes due there is no card to put on it.
TEST(BattleEnd, NoDeckActiveMeansNoOfferBoard) {
    auto rt = MakeBattleRuntime();
    std::string levels = "[{\"waves\": [" + WaveJson(1, true) + ", " + WaveJson(1) + "]}]";
    Battle b = LoadBattle(*rt, levels);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 10));
    b.ui.OnOfferedCardClicked("");  // a slot naming no hero only closes the board
    ASSERT_TRUE(StepUntil(*rt, [&] { return !b.board.activeSelf(); }, 60));
    testing_support::Step(*rt);
    EXPECT_EQ(rt->time().timeScale, 1.f);
    Kill(b, 1);
    // The log line proves that the offer step was reached. Without this wait, the closed board
    // below could simply mean that the offer had not come due yet.
    EXPECT_TRUE(StepUntil(*rt, [&] {
        return rt->log().Contains(engine::LogLevel::Info, "RoguelikeManager: Running roguelike options for wave 1");
    }, 60));
    testing_support::Step(*rt);
    EXPECT_FALSE(b.board.activeSelf()) << "nobody to offer anything to";
    EXPECT_EQ(rt->time().timeScale, 1.f) << "the battle goes on at once";
    // A pause taken for the offer has to be given back even though no board opened; a depth left
    // above 0 would mean that one is still held.
    EXPECT_EQ(b.gm.pauseDepth(), 0);
}

// Four levels for three wins, so that the last press of the button still has a level of its own to
// load, the one with index 3.
TEST(BattleEnd, ChainedWinsThroughTheNextLevelButtonPlayEveryLevelInTurn) {
    auto rt = MakeBattleRuntime();
    const std::string one = "{\"waves\": [" + WaveJson(1) + "]}";
    LoadBattle(*rt, "[" + one + ", " + one + ", " + one + ", " + one + "]");
    std::vector<int> played;
    for (int win = 0; win < 3; ++win) {
        // Looked up again in each round, because the button loads the scene anew and the objects
        // of the previous round are gone.
        Battle now = CurrentBattle(*rt);
        played.push_back(now.gm.currentLevelIndex());
        PickHero(now, "Wizard");
        Kill(now, 1);
        ASSERT_TRUE(StepUntil(*rt, [&] { return now.ui.winBoard->activeSelf(); }, 60));
        testing_support::Step(*rt, 40);  // the board has come in
        // Taken before the tap, while the controller is alive. It turns false when that controller
        // is destroyed, which is the sign that the reload has happened.
        const engine::Ref<GameManager> old(&now.gm);
        ASSERT_TRUE(testing_support::Tap(*rt, *rt->activeScene()->FindObject("Next")));
        ASSERT_TRUE(StepUntil(*rt, [&] { return !old; }, 10)) << "the battle scene is loaded again";
    }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    std::vector<int> levels;
    for (const auto& e : Events(*rt))
        if (e.name == "game_finished" && e.won) levels.push_back(e.level);
    // The events count levels from one and currentLevelIndex from zero, so the levels played as 0,
    // 1, 2 are reported as 1, 2, 3.
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CurrentBattle(*rt).gm.currentLevelIndex(), 3);
}

// The level clears while an offer shows (a unit still dying is removed in real time): the win board takes over,
// the offer closes, and a choice tapped on it no longer applies.
// The win closes an offer still showing. A choice the player tapped before (the board was hiding) is applied; an
// offer not yet chosen from gives nothing, and taps on it are not taken.
TEST(BattleEnd, AWinBehindAnOfferClosesItAndOnlyAChoiceTappedBeforeApplies) {
    for (bool tapped : {true, false}) {
        SCOPED_TRACE(tapped ? "tapped as the win lands" : "not chosen from");
        auto rt = MakeBattleRuntime();
        Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(1, true, R"([{"type": "UpgradeCard"}])") + ", " +
                                       WaveJson(1) + "]}]");
        PickHero(b, "Wizard");
        ASSERT_TRUE(StepUntil(*rt, [&] {
            ClearSpawnLine(b.gm);
            return LiveUnits(b.gm).size() == 2;
        }));
        LiveUnits(b.gm).front()->ApplyDamage(1000);
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 5));
        testing_support::Step(*rt, 40);
        ASSERT_EQ(b.caption(0), "1->2");
        CardSO* dagger = rt->assets().Find<CardSO>("card", "wiz_dagger");
        if (tapped) TapSlot(b, 0);
        LiveUnits(b.gm).front()->ApplyDamage(1000);  // removed at once: the level is cleared behind the offer
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 30));
        if (!tapped) testing_support::Tap(*rt, b.slot(0));  // the board is going: the tap is not taken
        ASSERT_TRUE(StepUntil(*rt, [&] { return !b.board.activeSelf(); }, 30)) << "the offer closes";
        testing_support::Step(*rt, 60);
        EXPECT_FALSE(b.board.activeSelf());
        EXPECT_TRUE(b.ui.winBoard->activeSelf());
        EXPECT_EQ(dagger->sessionLevel, tapped ? 2 : 1);
        EXPECT_EQ(rt->time().timeScale, 0.f);
        ASSERT_EQ(Events(*rt).size(), 1u);
        EXPECT_TRUE(Events(*rt)[0].won);
    }
}

// A strike drops the fortress to 0 in the frame the offer would open: either no offer opens (the strike came
// first), or the open one closes at once and its health-up no longer applies; the battle is lost either way.
TEST(BattleEnd, AFortressFallingAsAnOfferOpensEndsTheBattle) {
    // Runs the same battle in both orders. The kill makes the offer due on the next step; the
    // strike lands either before that step or right after it, with the board already open.
    for (bool strikeFirst : {true, false}) {
        SCOPED_TRACE(strikeFirst ? "strike before the offer" : "strike after the offer opened");
        auto rt = MakeBattleRuntime();
        Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(1, true, R"([{"type": "HealthUp"}])") + ", " +
                                       WaveJson(1) + "]}]");
        PickHero(b, "Wizard");
        testing_support::Step(*rt, 20);  // the first wave has spawned and the offers are being watched for
        Kill(b, 1);
        if (strikeFirst) b.gm.TakeDamage(1000);
        testing_support::Step(*rt);
        EXPECT_EQ(b.board.activeSelf(), !strikeFirst);
        if (!strikeFirst) {
            b.gm.TakeDamage(1000);
            // The choice is worth 250 health, so applying it would lift the fallen fortress from 0
            // to 250. The health of 0 checked below, both before and after the lose board appears,
            // shows that it was dropped.
            ASSERT_EQ(b.caption(0), "Health +250");
            TapSlot(b, 0);
        }
        testing_support::Step(*rt, 30);
        EXPECT_FALSE(b.board.activeSelf());
        EXPECT_EQ(b.gm.health, 0);
        EXPECT_EQ(LabelText(b.ui.healthTxt), "0");
        // The limit of 150 frames covers the two-second delay of about 120 frames, part of which
        // has already passed in the steps above.
        ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 150));
        EXPECT_EQ(b.gm.health, 0);
        EXPECT_FALSE(b.board.activeSelf());
        ASSERT_EQ(Events(*rt).size(), 1u);
        EXPECT_FALSE(Events(*rt)[0].won);
        // The log tells the two orders apart: a fortress that has already fallen keeps the offer
        // from being run at all, rather than having it opened and closed unseen.
        EXPECT_EQ(rt->log().Contains(engine::LogLevel::Info, "RoguelikeManager: Running roguelike options"),
                  !strikeFirst);
    }
}

}  // namespace
