// SPDX-License-Identifier: MIT
// The battle's speed button: at x2 the battle runs two steps in every frame shown, so a seeded battle ends exactly
// as at x1 in about half the frames; boards keep the screen's pace; the choice is saved and kept for later battles.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/AutoPlayer.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace {

const std::vector<engine::AnalyticsEvent>& Events(engine::Runtime& rt) {
    return dynamic_cast<engine::MemoryAnalytics*>(&rt.analytics())->Events();
}

/// A runtime on the real data whose store holds the lobby's first-run defaults (and the speed, when given).
std::unique_ptr<engine::Runtime> FirstRun(uint64_t seed, const std::string& saveDir = "") {
    auto rt = testing_support::MakeGameRuntime(seed, saveDir);
    testing_support::SeedFirstLobbyVisit(*rt);
    return rt;
}

struct Outcome {
    bool won = false;
    int kills = 0;
    int gold = 0;
    int health = 0;
    int frames = 0;  // frames shown from the scene's start to the end board
    int64_t steps = 0;
};

/// The first battle played by the built-in player at this speed, up to its end board.
Outcome PlayFirstBattle(int speed) {
    auto rt = FirstRun(3);
    rt->prefs().SetInt("battleSpeed", speed);
    rt->AddService(std::make_unique<game::AutoPlayer>(*rt, game::AutoPlayer::Policy::First));
    rt->LoadSceneNow("Game");
    auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
    const int64_t stepsBefore = rt->time().stepCount;
    Outcome o;
    auto finished = [&] {
        const auto& ev = Events(*rt);
        return std::any_of(ev.begin(), ev.end(), [](const auto& e) { return e.name == "game_finished"; });
    };
    for (; o.frames < 60 * 600 && !finished(); ++o.frames) testing_support::Step(*rt);
    o.won = finished() && Events(*rt).back().won;
    o.kills = gm->totalKills();
    o.health = gm->health;
    o.gold = rt->prefs().GetInt("gold", 0);
    o.steps = rt->time().stepCount - stepsBefore;
    return o;
}

}  // namespace

TEST(BattleSpeed, ASeededBattleAtX2EndsAsAtX1InAboutHalfTheFrames) {
    const Outcome slow = PlayFirstBattle(1), fast = PlayFirstBattle(2);
    ASSERT_TRUE(slow.won);
    EXPECT_EQ(fast.won, slow.won);
    EXPECT_EQ(fast.kills, slow.kills);
    EXPECT_EQ(fast.gold, slow.gold);
    EXPECT_EQ(fast.health, slow.health);
    EXPECT_EQ(slow.steps, slow.frames) << "one step a frame at x1";
    // The same battle, step for step, with only the hero pick and the end board at the screen's pace.
    EXPECT_NEAR(static_cast<double>(fast.steps), static_cast<double>(slow.steps), 2.0);
    EXPECT_LT(fast.frames, slow.frames * 0.6);
    EXPECT_GT(fast.frames, slow.frames * 0.45);
}

TEST(BattleSpeed, TheButtonSwitchesTheSpeedSavesItAndALaterBattleKeepsIt) {
    const std::string dir = testing_support::TempDir("speed");
    {
        auto rt = FirstRun(5, dir);
        rt->LoadSceneNow("Game");
        auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
        auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
        testing_support::Step(*rt, 40);
        EXPECT_EQ(gm->battleSpeed(), 1) << "x1 on a first run";
        EXPECT_EQ(ui->speedText->text, "\u00d71");
        // The hero, then the speed button.
        ASSERT_TRUE(testing_support::Tap(*rt, *ui->offeredCardSlots[0].get()));
        testing_support::Step(*rt, 30);
        ASSERT_EQ(rt->time().timeScale, 1.f);
        int64_t before = rt->time().stepCount;
        testing_support::Step(*rt, 10);
        EXPECT_EQ(rt->time().stepCount - before, 10);
        ASSERT_TRUE(testing_support::Tap(*rt, ui->speedButton->gameObject()));
        EXPECT_EQ(gm->battleSpeed(), 2);
        EXPECT_EQ(ui->speedText->text, "\u00d72");
        before = rt->time().stepCount;
        testing_support::Step(*rt, 10);
        EXPECT_EQ(rt->time().stepCount - before, 20) << "two battle steps in every frame";

        // The pause board stops the battle and keeps the screen's pace; Resume brings x2 back.
        gm->PauseBattle();
        before = rt->time().stepCount;
        testing_support::Step(*rt, 30);
        EXPECT_EQ(rt->time().stepCount - before, 30);
        gm->ResumeBattle();
        testing_support::Step(*rt, 20);
        before = rt->time().stepCount;
        testing_support::Step(*rt, 10);
        EXPECT_EQ(rt->time().stepCount - before, 20);
    }
    {
        // A restart on the same save: the next battle runs at x2 from its first frame after the pick.
        auto rt = testing_support::MakeGameRuntime(6, dir);
        EXPECT_EQ(rt->prefs().GetInt("battleSpeed", 0), 2);
        rt->LoadSceneNow("Game");
        auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
        auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
        testing_support::Step(*rt, 40);
        EXPECT_EQ(gm->battleSpeed(), 2);
        EXPECT_EQ(ui->speedText->text, "\u00d72");
        int64_t before = rt->time().stepCount;
        testing_support::Step(*rt, 10);
        EXPECT_EQ(rt->time().stepCount - before, 10) << "the hero pick keeps the screen's pace";
        ASSERT_TRUE(testing_support::Tap(*rt, *ui->offeredCardSlots[0].get()));
        testing_support::Step(*rt, 30);
        before = rt->time().stepCount;
        testing_support::Step(*rt, 10);
        EXPECT_EQ(rt->time().stepCount - before, 20);
        // Back to x1, saved at once.
        ASSERT_TRUE(testing_support::Tap(*rt, ui->speedButton->gameObject()));
        EXPECT_EQ(rt->prefs().GetInt("battleSpeed", 0), 1);
        // Leaving the battle leaves the lobby at one step a frame.
        ASSERT_TRUE(testing_support::Tap(*rt, ui->speedButton->gameObject()));
        ui->OnClickContinue();
        testing_support::Step(*rt);
        EXPECT_EQ(rt->activeScene()->name(), "Lobby");
        EXPECT_EQ(rt->time().stepsPerFrame, 1);
    }
}

TEST(BattleSpeed, AStoredSpeedOtherThanTwoPlaysAtX1) {
    for (int stored : {0, 3, -2}) {
        auto rt = FirstRun(5);
        rt->prefs().SetInt("battleSpeed", stored);
        rt->LoadSceneNow("Game");
        auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
        EXPECT_EQ(gm->battleSpeed(), 1) << stored;
    }
}
