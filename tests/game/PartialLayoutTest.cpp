// SPDX-License-Identifier: MIT
// A frame where only some rectangles moved (coins flying to the counter, a pulsing portrait, a scrolled list) lays
// out just those with their children: through the lobby's shop and whole battles, each such layout gives exactly
// what laying out everything gives.
#include <gtest/gtest.h>

#include "Scripts/AutoPlayer.h"
#include "Scripts/shared/ProgressKeys.h"
#include "engine/ui/UiSystem.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

TEST(PartialLayout, TheLobbyAndItsBattlesLayOutMovedRectanglesAloneAndLandWhereAWholeLayoutDoes) {
    // A first run, and a save in the third arena (its first level).
    for (int level : {0, 20}) {
        SCOPED_TRACE("level index " + std::to_string(level));
        Lobby l([level](engine::Prefs& p) {
            p.SetInt(game::ProgressKeys::PrefNextLevelIndex, level);
            p.SetInt(game::ProgressKeys::PrefArenaIndex, level / 10);
            p.SetInt(game::ProgressKeys::PrefMatchIndex, level % 10);
            p.SetInt("gold", 2000);
        });
        auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::First));
        player.shopAfterWin = true;
        engine::UiSystem& ui = l.rt->ui();
        ui.checkPartialLayouts = true;
        const uint64_t layouts = ui.LayoutCount(), whole = ui.WholeLayoutCount();
        bool battled = false;
        for (int i = 0; i < 60 * 90; ++i) {
            testing_support::Step(*l.rt);
            battled = battled || l.rt->activeScene()->name() == "Game";
        }
        EXPECT_TRUE(battled);
        const uint64_t partial = (ui.LayoutCount() - layouts) - (ui.WholeLayoutCount() - whole);
        EXPECT_GT(partial, 1000u) << "most frames move a few rectangles only";
        EXPECT_EQ(ui.PartialLayoutMismatches(), 0u);
    }
}
