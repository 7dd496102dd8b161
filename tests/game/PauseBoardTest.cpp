// SPDX-License-Identifier: MIT
// The player's pause: the HUD's pause button opens a board with Resume and Give up on top of the battle's nested
// pause, holding the music while it shows; giving up loses the battle the usual way.
#include <gtest/gtest.h>

#include <string>

#include "engine/analytics/Analytics.h"
#include "engine/audio/AudioOut.h"
#include "engine/ui/Button.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// Drives the pause board by taps and follows what a pause changes: the depth counter, the time
// scale, and the holds on effects and music. Pauses nest, so a hero pick or an offer holds one
// level, the board adds its own, and closing the board frees only that one. The tests load a small
// battle, pick a hero, open the board and then compare the state before and after Resume or
// GiveUp. Events and Audio read the recording back ends, so they need a runtime that was built
// with those.
const std::vector<engine::AnalyticsEvent>& Events(engine::Runtime& rt) {
    return dynamic_cast<engine::MemoryAnalytics*>(&rt.analytics())->Events();
}

engine::RecordingAudioOut& Audio(engine::Runtime& rt) {
    return *dynamic_cast<engine::RecordingAudioOut*>(&rt.audio());
}

// The board is hidden rather than destroyed when it closes, so its state can still be asked
// afterwards.
engine::GameObject& PauseBoard(Battle& b) { return *b.ui.pauseBoard.get(); }

/// Taps the HUD's pause button, or a button of the pause board by name, and lets the board's animation run.
void TapPause(Battle& b) {
    // A true result does not mean that the button acted: the first test taps it while dimmed and
    // expects no board.
    ASSERT_TRUE(testing_support::Tap(b.rt, b.ui.pauseButton->gameObject()));
    testing_support::Step(b.rt, 30);
}
// Adds no steps after the tap, so callers can check what changes at once and wait for the closing
// animation themselves. A failed ASSERT leaves only this helper, not the test that called it.
void TapOnPauseBoard(Battle& b, const char* button) {
    engine::GameObject* go = PauseBoard(b).FindChild(button);
    ASSERT_NE(go, nullptr) << button;
    ASSERT_TRUE(testing_support::Tap(b.rt, *go));
}

// One level with a single wave, for the tests that need neither an offer nor a quick win.
const std::string kOneWave = "[{\"waves\": [" + WaveJson(3) + "]}]";

TEST(PauseBoard, TheButtonDoesNothingDuringTheHeroPickOrOnceTheBattleIsOver) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, kOneWave);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 10));
    testing_support::Step(*rt, 30);
    EXPECT_FALSE(b.ui.pauseButton->interactable) << "dimmed during the hero pick";
    TapPause(b);
    b.gm.PauseBattle();  // the entry point a key would use is refused as well
    EXPECT_FALSE(PauseBoard(b).activeSelf());
    EXPECT_EQ(b.gm.pauseDepth(), 1) << "only the hero pick's pause";

    PickHero(b, "Wizard");
    testing_support::Step(*rt);
    EXPECT_TRUE(b.ui.pauseButton->interactable);
    EXPECT_TRUE(b.gm.CanPause());

    // Far more than the fortress has: it starts at 100, as the 70 left after 30 damage in the
    // give-up test shows.
    b.gm.TakeDamage(1000);
    testing_support::Step(*rt);
    ASSERT_TRUE(b.gm.loseStarted());
    EXPECT_FALSE(b.gm.CanPause()) << "not while the loss runs up to its board";
    // An ordinary loss takes its time before the board appears, hence the wide limit; giving up
    // has to show it within 30.
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 200));
    EXPECT_FALSE(b.ui.pauseButton->interactable);
    b.gm.PauseBattle();
    testing_support::Step(*rt, 30);
    EXPECT_FALSE(PauseBoard(b).activeSelf()) << "not over the lose board";
}

TEST(PauseBoard, PauseStopsTheBattleAndHoldsTheMusicResumeLetsBothGoOn) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, kOneWave);
    PickHero(b, "Wizard");
    rt->audio().PlayMusic("battle.ogg", 0.5f);
    testing_support::Step(*rt, 10);
    ASSERT_EQ(rt->time().timeScale, 1.f);

    TapPause(b);
    EXPECT_TRUE(PauseBoard(b).activeSelf());
    EXPECT_EQ(b.gm.pauseDepth(), 1);
    EXPECT_EQ(rt->time().timeScale, 0.f);
    // Effects and music are held separately: an offer holds only the effects, the pause board
    // holds both.
    EXPECT_TRUE(Audio(*rt).IsPaused()) << "effects held";
    EXPECT_TRUE(Audio(*rt).IsMusicPaused()) << "and the music too";
    EXPECT_FALSE(b.ui.pauseButton->interactable);
    b.gm.PauseBattle();  // a second pause while the board shows is no deeper pause
    EXPECT_EQ(b.gm.pauseDepth(), 1);

    TapOnPauseBoard(b, "Resume");
    // Time, depth and sound are back at the tap itself, while the board may still be animating
    // out; its closing is awaited further down.
    EXPECT_EQ(rt->time().timeScale, 1.f);
    EXPECT_EQ(b.gm.pauseDepth(), 0);
    EXPECT_FALSE(Audio(*rt).IsPaused());
    EXPECT_EQ(Audio(*rt).AudibleMusic(), "battle.ogg") << "the same track goes on";
    ASSERT_TRUE(StepUntil(*rt, [&] { return !PauseBoard(b).activeSelf(); }, 30));
    EXPECT_TRUE(b.deck(1).gameObject().activeInHierarchy());
    EXPECT_FALSE(b.deck(1).IsFiringPaused()) << "the picked deck fires again";
}

TEST(PauseBoard, AnOfferUnderThePauseStaysPausedWhenThePauseCloses) {
    auto rt = MakeBattleRuntime();
    // The second wave is needed so that killing the first wave's only unit opens an offer instead
    // of winning the battle.
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(1, true) + ", " + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    rt->audio().PlayMusic("battle.ogg", 0.5f);
    Kill(b, 1);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 120));
    testing_support::Step(*rt, 40);
    EXPECT_EQ(Audio(*rt).AudibleMusic(), "battle.ogg") << "music plays on under an offer";
    ASSERT_EQ(b.gm.pauseDepth(), 1);

    TapPause(b);
    ASSERT_TRUE(PauseBoard(b).activeSelf());
    // The depth goes 1 for the offer, 2 with the board on top, 1 after Resume and 0 once an offer
    // is taken. Time runs again only at 0.
    EXPECT_EQ(b.gm.pauseDepth(), 2);
    TapSlot(b, 0);  // the pause board lies over the offer and takes the tap
    // -1 means that no slot has been chosen.
    EXPECT_EQ(b.ui.selectedRoguelikeIndex(), -1);

    TapOnPauseBoard(b, "Resume");
    testing_support::Step(*rt, 30);
    EXPECT_FALSE(PauseBoard(b).activeSelf());
    EXPECT_TRUE(b.board.activeSelf()) << "the offer is still there";
    EXPECT_EQ(b.gm.pauseDepth(), 1);
    EXPECT_EQ(rt->time().timeScale, 0.f) << "and the battle still waits for it";
    EXPECT_TRUE(Audio(*rt).IsPaused());
    EXPECT_FALSE(Audio(*rt).IsMusicPaused());

    TapSlot(b, 0);
    WaitBoardClosed(b);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.gm.pauseDepth() == 0; }, 3)) << "the offer's own resume";
    EXPECT_EQ(rt->time().timeScale, 1.f);
}

TEST(PauseBoard, GiveUpLosesTheBattleThroughTheUsualLossAndContinueLeadsToTheLobby) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    // An index other than 0 lets the checks below tell a kept level from a reset one, in the event
    // as well as in the prefs.
    p.SetInt("NextLevelIndex", 2);
    Battle b = LoadBattle(*rt, kOneWave);
    PickHero(b, "Wizard");
    rt->audio().PlayMusic("battle.ogg", 0.5f);
    testing_support::Step(*rt, 10);
    // Leaves 100 - 30 = 70, so an untouched health can be told from both a full and a fallen
    // fortress.
    b.gm.TakeDamage(30);
    TapPause(b);
    TapOnPauseBoard(b, "GiveUp");
    EXPECT_TRUE(b.gm.loseStarted());
    EXPECT_EQ(b.gm.health, 70) << "the fortress has not fallen: it keeps its health";
    EXPECT_EQ(LabelText(b.ui.healthTxt), "70");
    b.gm.HealFortress(50);
    EXPECT_EQ(b.gm.health, 70) << "nor heals once the battle is given up";
    EXPECT_EQ(rt->time().timeScale, 0.f) << "the field stays still";
    EXPECT_FALSE(Audio(*rt).IsMusicPaused()) << "music plays on under the lose board";
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.loseBoard->activeSelf(); }, 30)) << "no two-second wait";
    EXPECT_EQ(LabelText(b.ui.loseSubtitleTxt), "You gave up");
    EXPECT_EQ(LabelText(b.ui.healthTxt), "70");
    ASSERT_TRUE(StepUntil(*rt, [&] { return !PauseBoard(b).activeSelf(); }, 30));
    // Has to hold before Events()[0] is read; the same count later proves that a second
    // GiveUpBattle reports no second loss.
    ASSERT_EQ(Events(*rt).size(), 1u);
    EXPECT_FALSE(Events(*rt)[0].won);
    EXPECT_EQ(Events(*rt)[0].score, 30);
    EXPECT_EQ(Events(*rt)[0].level, 2);
    EXPECT_EQ(p.GetInt("NextLevelIndex", 0), 2) << "a loss advances nothing";
    b.gm.GiveUpBattle();  // with the board closed, giving up again does nothing
    testing_support::Step(*rt, 30);
    EXPECT_EQ(Events(*rt).size(), 1u);

    ASSERT_TRUE(testing_support::Tap(*rt, *b.ui.loseBoard->FindChild("Continue")));
    testing_support::Step(*rt, 2);
    EXPECT_EQ(rt->activeScene()->name(), "Lobby");
    // The lobby adds its own event on arrival, so the newest entry is no longer the loss.
    EXPECT_EQ(Events(*rt).back().name, "game_started");
    // Leaving the battle must also undo its pause, or the lobby would start with time and sound
    // stopped.
    EXPECT_EQ(rt->time().timeScale, 1.f);
    EXPECT_FALSE(Audio(*rt).IsPaused());
}

TEST(PauseBoard, AWinThatComesDueWhilePausedWaitsForResume) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    // The kill below takes the front of the live units, so one must have spawned before the pause
    // stops the field.
    ASSERT_TRUE(StepUntil(*rt, [&] { return !LiveUnits(b.gm).empty(); }));
    testing_support::Step(*rt, 5);
    ASSERT_TRUE(testing_support::Tap(b.rt, b.ui.pauseButton->gameObject()));
    ASSERT_TRUE(b.gm.pauseBoardOpen());
    // Read once the field is still, so the later differences hold only this kill's reward and the
    // win's pay.
    const int gold = rt->prefs().GetInt("gold", 0);
    // The test unit drops no coins, so it is removed and counted at once; the win it brings waits for Resume.
    LiveUnits(b.gm).front()->ApplyDamage(100000);
    // A long wait on purpose: the kill and its reward count during the pause, but even 600 steps
    // must not start the win.
    testing_support::Step(*rt, 600);
    EXPECT_EQ(b.gm.totalKills(), 1);
    EXPECT_FALSE(b.gm.winStarted());
    EXPECT_FALSE(b.ui.winBoard->activeSelf());
    EXPECT_TRUE(PauseBoard(b).activeSelf());
    EXPECT_EQ(rt->prefs().GetInt("gold", 0), gold + 2) << "the unit's reward";

    TapOnPauseBoard(b, "Resume");
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.ui.winBoard->activeSelf(); }, 600)) << "the win comes after Resume";
    EXPECT_TRUE(StepUntil(*rt, [&] { return !PauseBoard(b).activeSelf(); }, 30));
    // 2 for the unit and 30 for the win make 32 more than before the kill, each paid once.
    EXPECT_EQ(rt->prefs().GetInt("gold", 0), gold + 2 + 30);
    // The win board stops time again after Resume had let it run.
    EXPECT_EQ(rt->time().timeScale, 0.f);
}

}  // namespace
