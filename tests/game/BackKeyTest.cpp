// SPDX-License-Identifier: MIT
// The Back key (Escape) on the shipped battle scene: it opens the pause board and then resumes. Each press taps where
// the window's key handler taps.
#include <gtest/gtest.h>

#include "Scripts/battle/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace {

/// One press of the Back key: a tap on the button it finds; false when it finds none.
bool PressBack(engine::Runtime& rt) {
    auto at = rt.ui().BackKeyPoint();
    if (!at) return false;
    testing_support::TapAt(rt, *at);
    return true;
}

std::unique_ptr<engine::Runtime> FirstRun() {
    auto rt = testing_support::MakeGameRuntime(5);
    testing_support::SeedFirstLobbyVisit(*rt);
    return rt;
}

}  // namespace

TEST(BackKey, InABattleItOpensThePauseBoardAndThenResumes) {
    auto rt = FirstRun();
    rt->LoadSceneNow("Game");
    auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
    ASSERT_NE(gm, nullptr);
    testing_support::Step(*rt, 40);  // the hero pick has come in
    EXPECT_FALSE(PressBack(*rt)) << "nothing to go back from during the hero pick";
    testing_support::TapAt(*rt, {390, 1110});  // the first hero
    for (int i = 0; i < 200 && !gm->CanPause(); ++i) testing_support::Step(*rt);
    ASSERT_TRUE(gm->CanPause());
    testing_support::Step(*rt, 10);

    ASSERT_TRUE(PressBack(*rt));
    testing_support::Step(*rt, 30);
    EXPECT_TRUE(gm->pauseBoardOpen());
    EXPECT_EQ(rt->time().timeScale, 0.f);
    ASSERT_TRUE(PressBack(*rt)) << "the pause board's Resume is on top now";
    testing_support::Step(*rt, 30);
    EXPECT_FALSE(gm->pauseBoardOpen());
    EXPECT_EQ(rt->time().timeScale, 1.f);
}
