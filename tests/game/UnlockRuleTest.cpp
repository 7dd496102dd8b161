// SPDX-License-Identifier: MIT
// The unlock rule: a card joins its hero's deck at the level of the hero's best card, so unlocking never weakens a
// deck; the card details say so before the purchase, and the hero page says the rule.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/lobby/CardDetails.h"
#include "Scripts/lobby/LobbyManager.h"
#include "engine/ui/Text.h"
#include "tests/game/LobbyFixture.h"

namespace {

TEST(UnlockRule, ANewCardJoinsAtTheLevelOfItsHerosBestCard) {
    struct Case {
        const char* name;
        int beeLevel;     // the Inventor's first card
        int swordLevel;   // 0: locked
        int joinsAt;      // the level the cog gets
    };
    const Case cases[] = {
        {"a fresh hero", 1, 0, 1},
        {"its best card at 6", 6, 0, 6},
        {"the best of two", 3, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lobby_test::Lobby l([&](engine::Prefs& p) {
            p.SetInt("gold", 100000);
            p.SetInt("inv_bee", 1);
            p.SetInt("inv_bee_level", c.beeLevel);
            p.SetInt("inv_sword", c.swordLevel > 0 ? 1 : 0);
            p.SetInt("inv_sword_level", c.swordLevel);
            p.SetInt("wiz_dagger", 1);
            p.SetInt("wiz_dagger_level", 12);  // another hero's cards do not count
        });
        EXPECT_EQ(l.shop().JoinLevel("Inventor"), c.joinsAt);
        ASSERT_TRUE(l.Tap("tabHeroes"));
        ASSERT_TRUE(l.Tap("heroesBoard/heroBtnInventor"));
        l.Seconds(0.5f);
        // The details of the locked cog tell the level it joins at.
        ASSERT_TRUE(l.Tap("pageInventor/card1/art"));
        auto* details = l.rt->activeScene()->FindObjectOfType<game::CardDetails>(true);
        ASSERT_TRUE(details->IsShowing());
        const std::string volley = details->volleyTxt->text;
        if (c.joinsAt > 1)
            EXPECT_EQ(volley.rfind("Joins at level " + std::to_string(c.joinsAt) + ": ", 0), 0u) << volley;
        else
            EXPECT_EQ(volley.rfind("Once unlocked: ", 0), 0u) << volley;
        ASSERT_TRUE(l.Tap("cardDetails/detailsClose"));

        const int price = l.shop().GetUnlockPrice("Inventor", 1);
        ASSERT_TRUE(l.Tap("pageInventor/card1/btn"));
        EXPECT_EQ(l.prefs().GetInt("inv_cog", 0), 1);
        EXPECT_EQ(l.prefs().GetInt("inv_cog_level", 0), c.joinsAt);
        EXPECT_EQ(l.Gold(), 100000 - price) << "the unlock price, whatever the level";
        EXPECT_EQ(l.prefs().GetInt("inv_bee_level", 0), c.beeLevel) << "the other cards keep their levels";
    }
}

TEST(UnlockRule, ACardNeverJoinsAboveItsOwnMaximum) {
    lobby_test::Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 100000);
        p.SetInt("inv_bee", 1);
        p.SetInt("inv_bee_level", 9);
    });
    l.rt->assets().Find<game::CardSO>("card", "inv_cog")->maxLevel = 4;
    l.shop().UnlockCard("Inventor", 1);
    EXPECT_EQ(l.prefs().GetInt("inv_cog_level", 0), 4);
}

}  // namespace
