// SPDX-License-Identifier: MIT
// The lobby's badges: the heroes tab and a hero's CARDS button say when the gold buys an upgrade.
#include <gtest/gtest.h>

#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

namespace {

bool Shown(Lobby& l, const std::string& id) { return l.Id(id).activeSelf(); }

TEST(LobbyBadges, ShowWhereAnUpgradeIsAffordableAndFollowTheGold) {
    // The first upgrade of a level-1 card costs the lobby's price for it (read from the data).
    Lobby l([](engine::Prefs& p) { p.SetInt("gold", 0); });
    const int price = l.shop().GetUpgradePrice(1);
    ASSERT_GT(price, 0);
    l.shop().SetCoins(price - 1);
    EXPECT_FALSE(Shown(l, "heroesBadge"));
    EXPECT_FALSE(Shown(l, "heroesBoard/badgeInventor"));

    l.shop().SetCoins(price);
    EXPECT_TRUE(Shown(l, "heroesBadge"));
    EXPECT_TRUE(Shown(l, "heroesBoard/badgeInventor"));
    EXPECT_TRUE(Shown(l, "heroesBoard/badgeWizard"));
    EXPECT_FALSE(Shown(l, "heroesBoard/badgeSamurai")) << "the Samurai is still locked";

    // Only the Wizard's card is cheap enough once the Inventor's has gone up.
    l.prefs().SetInt("inv_bee_level", 5);
    l.shop().UpdateCurrencyBars();
    EXPECT_FALSE(Shown(l, "heroesBoard/badgeInventor"));
    EXPECT_TRUE(Shown(l, "heroesBoard/badgeWizard"));
    EXPECT_TRUE(Shown(l, "heroesBadge"));

    // Spending it clears them.
    l.shop().Spend(price);
    EXPECT_FALSE(Shown(l, "heroesBoard/badgeWizard"));
    EXPECT_FALSE(Shown(l, "heroesBadge"));
}

TEST(LobbyBadges, TheSamuraiHasOneOnceHeIsOpen) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 1000);
        p.SetInt("NextLevelIndex", 9);
        p.SetInt("SamuraiOpenLevel", 1);
        p.SetInt("TutorialFinish", 1);
    });
    EXPECT_TRUE(Shown(l, "heroesBoard/badgeSamurai"));
}

}  // namespace
