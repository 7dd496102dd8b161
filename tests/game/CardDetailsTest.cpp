// SPDX-License-Identifier: MIT
// Cards that explain themselves: what a card's volley holds at a level and what the next level adds, on the lobby's
// card details and under an upgrade offer's caption.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/lobby/CardDetails.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/attacks/CardInfo.h"
#include "Scripts/attacks/CardSO.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/game/BattleFixture.h"
#include "tests/game/LobbyFixture.h"

namespace {

using game::CardInfo;

// The tests first ask CardInfo and CardSO directly for wording and damage figures, then drive a
// whole lobby or battle and check that the same words reach the screen. Both routes meet in one
// rule: up to the volley cap a level changes the volley text, and past it the damage. Card() hands
// out a mutable reference into the given runtime's assets, so a test can lower maxLevel there and
// watch the shop, the details panel and the offer board react. Prefs carry the owned cards, their
// levels and the gold into the lobby tests.
game::CardSO& Card(engine::Runtime& rt, const std::string& key) {
    game::CardSO* card = rt.assets().Find<game::CardSO>("card", key);
    EXPECT_NE(card, nullptr) << key;
    return *card;
}

TEST(CardDetails, TheWordsFollowWhatTheVolleysFire) {
    auto rt = testing_support::MakeGameRuntime();
    struct Case {
        const char* card;
        int level;
        const char* volley;
        const char* next;
    };
    // Levels below every shipped card's volley cap: the words follow the volleys.
    const Case cases[] = {
        {"wiz_dagger", 1, "3 daggers a volley", "+1 dagger"},
        {"wiz_dagger", 2, "4 daggers a volley", "+1 dagger"},
        {"wiz_ring", 1, "3 magic balls a volley", "+1 magic ball"},
        {"inv_cog", 1, "6 cogs a volley", "+2 cogs"},
        {"inv_bee", 1, "4 drones a volley, 2 stings each", "+1 drone, +1 sting"},
        {"sam_shuriken", 1, "4 shuriken a volley", "+4 shuriken"},
        {"wiz_feather", 3, "Blows every enemy back, stings the 3 nearest", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " at level " + std::to_string(c.level));
        const game::CardSO& card = Card(*rt, c.card);
        EXPECT_EQ(CardInfo::VolleyText(card, c.level), c.volley);
        // The feather row leaves next null. Its volley is at its cap from level 1, so its next
        // level adds a damage percentage, which is tuning data and not pinned here.
        if (c.next) EXPECT_EQ(CardInfo::NextLevelText(card, c.level), c.next);
    }
    // The damage is the card's own at its level, as data/cards.json tunes it.
    const game::CardSO& dagger = Card(*rt, "wiz_dagger");
    EXPECT_EQ(CardInfo::DamageText(dagger), "Damage per hit: " + std::to_string(dagger.baseDmg));
    EXPECT_EQ(CardInfo::DamageText(dagger, 12), "Damage per hit: " + std::to_string(dagger.DamageAtLevel(12)));
    // The noun depends on the card: the drones sting, so their line must not say "per hit".
    EXPECT_EQ(CardInfo::DamageText(Card(*rt, "inv_bee")),
              "Damage per sting: " + std::to_string(Card(*rt, "inv_bee").baseDmg));
    // A level of 0 or 1 fires the same volley.
    EXPECT_EQ(game::Bullet::VolleySize(game::AttackType::Samurai_Hammer, game::Bullet::ChainCountForLevel(0)),
              game::Bullet::VolleySize(game::AttackType::Samurai_Hammer, game::Bullet::ChainCountForLevel(1)));
}

// The level rule: up to the volley's cap a level adds projectiles, past it damage; no level adds nothing.
TEST(CardLevels, EveryShippedCardGainsAtEveryLevelAndSaysWhat) {
    auto rt = testing_support::MakeGameRuntime();
    for (const char* key : {"inv_bee", "inv_cog", "inv_sword", "inv_bomb", "wiz_dagger", "wiz_stone", "wiz_ring",
                            "wiz_feather", "sam_knife", "sam_hammer", "sam_arrow", "sam_shuriken"}) {
        const game::CardSO& card = Card(*rt, key);
        // The search stops at 1000 so that a card without a maximum fails the IsMaxed check below
        // instead of looping forever.
        int top = 1;
        while (!card.IsMaxed(top) && top < 1000) ++top;
        EXPECT_GE(top, 40) << key << ": no card stops early";
        EXPECT_TRUE(card.IsMaxed(top));
        EXPECT_EQ(CardInfo::NextLevelText(card, top), CardInfo::MaxText);
        // The top level is left out because it has no next level; its text was compared with
        // MaxText above.
        for (int level = 1; level < top; ++level) {
            SCOPED_TRACE(std::string(key) + " from level " + std::to_string(level));
            // The comparison is strict because the step starts at this level. With a cap of 4,
            // going from 3 to 4 still adds projectiles, while going from 4 to 5 already adds
            // damage.
            const bool volleyGrows = level < card.VolleyCapLevel();
            const std::string next = CardInfo::NextLevelText(card, level);
            if (volleyGrows) {
                EXPECT_NE(CardInfo::VolleyText(card, level), CardInfo::VolleyText(card, level + 1));
                // Damage has to stand still while the volley grows, otherwise the next-level text,
                // which names only projectiles, would hide part of the gain.
                EXPECT_EQ(card.DamageAtLevel(level + 1), card.DamageAtLevel(level));
                EXPECT_EQ(next.find("damage"), std::string::npos) << next;
            } else {
                EXPECT_EQ(CardInfo::VolleyText(card, level), CardInfo::VolleyText(card, level + 1));
                EXPECT_GT(card.DamageAtLevel(level + 1), card.DamageAtLevel(level));
                // Only the percent wording is matched, since the figure itself follows each card's
                // damageGrowth.
                EXPECT_NE(next.find("% damage"), std::string::npos) << next;
            }
            EXPECT_NE(next, CardInfo::MaxText);
        }
    }
}

// Uses a card built by hand instead of a shipped one, so that the expected numbers depend on the
// formula and not on the data files.
TEST(CardLevels, PastTheVolleyCapDamageCompoundsAndNeverStandsStill) {
    game::CardSO card;
    card.attackType = game::AttackType::Wizard_Dagger;  // its volley grows to level 4
    card.baseDmg = 100;
    card.damageGrowth = 0.1f;
    struct Case {
        int volleyMaxLevel, level, volleyLevel, damage;
    };
    // With volleyMaxLevel 0 the dagger's own cap of 4 holds. Level 6 is then two steps past it:
    // 100 becomes 110, then 121. A cap of 2 starts the growth earlier, so level 3 already gives
    // 110. Level 0 counts as level 1.
    const Case cases[] = {
        {0, 1, 1, 100}, {0, 4, 4, 100}, {0, 5, 4, 110}, {0, 6, 4, 121}, {0, 0, 1, 100},
        {2, 2, 2, 100}, {2, 3, 2, 110}, {9, 5, 4, 110},  // a data cap above the volley's own is the volley's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cap " + std::to_string(c.volleyMaxLevel) + ", level " + std::to_string(c.level));
        card.volleyMaxLevel = c.volleyMaxLevel;
        EXPECT_EQ(card.VolleyLevel(c.level), c.volleyLevel);
        EXPECT_EQ(card.DamageAtLevel(c.level), c.damage);
    }
    // The last case left a cap of 9 behind; 0 goes back to the volley's own cap, which makes level
    // 4 the last one before damage starts to grow.
    card.volleyMaxLevel = 0;
    EXPECT_EQ(CardInfo::NextLevelText(card, 4), "+10 % damage");
    // A small damage still rises by at least 1 a level, and a huge level stays in the damage range.
    card.baseDmg = 1;
    // Ten percent of 1 is lost when rounded to a whole number, so without a minimum step of 1 the
    // damage would stay at 1 for several levels.
    for (int level = 4; level < 30; ++level) EXPECT_GT(card.DamageAtLevel(level + 1), card.DamageAtLevel(level));
    // Growth from 900000 gives 990000 at level 5 and would give 1089000 at level 6, which is held
    // at 1000000. That makes level 6 a maximum even though no maxLevel is set, while level 4 can
    // still rise.
    card.baseDmg = 900000;
    EXPECT_EQ(card.DamageAtLevel(100000), 1000000);
    EXPECT_FALSE(card.IsMaxed(4));
    EXPECT_TRUE(card.IsMaxed(6)) << "the top of the damage range is a true maximum";
    // The wind push's gust grows from level 1 on; the drone's volley stops where the data caps it.
    EXPECT_EQ(game::CardSO::NaturalVolleyCapLevel(game::AttackType::Wizard_WindPush), 1);
    EXPECT_EQ(game::CardSO::NaturalVolleyCapLevel(game::AttackType::Wizard_Dagger), 4);
}

TEST(CardLevels, ACardAtItsMaximumShowsMaxAndIsNeitherSoldNorOffered) {
    lobby_test::Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 100000);
        p.SetInt("wiz_dagger", 1);
        p.SetInt("wiz_dagger_level", 3);
    });
    game::CardSO& dagger = Card(*l.rt, "wiz_dagger");
    // Lowering the maximum to the saved level makes the card maxed without buying upgrades, and it
    // is done before the hero page is opened.
    dagger.maxLevel = 3;
    ASSERT_TRUE(l.Tap("tabHeroes"));
    ASSERT_TRUE(l.Tap("heroesBoard/heroBtnWizard"));
    l.Seconds(0.5f);
    auto* label = game::CardShop::FindLabelOnButton(&l.Id("pageWizard/card0/btn"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "MAX");
    // The result of the tap is not asserted, because a maxed card's button may or may not accept
    // it. What counts is that neither level nor gold changes.
    l.Tap("pageWizard/card0/btn");
    // Calls the shop directly as well, so the refusal is shown to sit in UpgradeCard and not just
    // in the button.
    l.shop().UpgradeCard("Wizard", 0);
    EXPECT_EQ(l.prefs().GetInt("wiz_dagger_level", 0), 3) << "a card at its maximum is not sold";
    EXPECT_EQ(l.Gold(), 100000);
    ASSERT_TRUE(l.Tap("pageWizard/card0/art"));
    auto* details = l.rt->activeScene()->FindObjectOfType<game::CardDetails>(true);
    EXPECT_EQ(details->priceTxt->text, "MAX");
    EXPECT_EQ(CardInfo::NextLevelText(dagger, 3), "MAX");
    // One level below the maximum the text must still promise a gain, so the limit is not applied
    // a level early.
    EXPECT_NE(CardInfo::NextLevelText(dagger, 2), "MAX");

    // In a battle the offer boards skip it: the Wizard's only card is at its maximum.
    using namespace battle_test;
    auto rt = MakeBattleRuntime();
    // The battle has its own runtime, so the limit is set again there. It is 1 because a freshly
    // picked card stands at level 1 in battle, where its offer would otherwise read "1->2".
    Card(*rt, "wiz_dagger").maxLevel = 1;
    Battle b = LoadBattle(*rt, "[{\"waves\": [" +
                                   WaveJson(1, true, R"([{"type": "UpgradeCard"}, {"type": "UpgradeCard"}])") +
                                   ", " + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    Kill(b, 1);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 120));
    testing_support::Step(*rt, 40);
    // What fills the slots instead is left open; the test only rules out the upgrade caption and
    // its line of gain.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(b.caption(i), "1->2") << "slot " << i;
        EXPECT_EQ(b.info(i), "") << "slot " << i;
    }
}

TEST(CardDetails, TappingACardOnAHeroPageOpensItsDetails) {
    lobby_test::Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 1000);
        p.SetInt("wiz_dagger", 1);
        p.SetInt("wiz_dagger_level", 2);
    });
    // The panel is looked up while it is still hidden, so the search has to be told to take
    // inactive objects too.
    auto* details = l.rt->activeScene()->FindObjectOfType<game::CardDetails>(true);
    ASSERT_NE(details, nullptr);
    // An unset label yields "<missing>", so a broken scene reference shows up as a readable
    // mismatch rather than a null access.
    auto text = [&](const engine::Ref<engine::Text>& t) { return t ? t->text : "<missing>"; };
    ASSERT_TRUE(l.Tap("tabHeroes"));
    ASSERT_TRUE(l.Tap("heroesBoard/heroBtnWizard"));
    l.Seconds(0.5f);
    EXPECT_FALSE(details->IsShowing());

    // The Wizard's first card: unlocked at level 2.
    ASSERT_TRUE(l.Tap("pageWizard/card0/art"));
    l.Seconds(0.3f);
    ASSERT_TRUE(details->IsShowing());
    EXPECT_EQ(text(details->nameTxt), "Magic Dagger");
    EXPECT_EQ(text(details->plateTxt), "Magic Dagger") << "the picture's name plate is not left empty";
    EXPECT_EQ(details->art->sprite.get(), Card(*l.rt, "wiz_dagger").artwork.get());
    EXPECT_EQ(text(details->damageTxt), "Damage per hit: " + std::to_string(Card(*l.rt, "wiz_dagger").baseDmg));
    EXPECT_EQ(text(details->volleyTxt), "Level 2: 4 daggers a volley");
    // The next level is given twice, as the full volley and as the difference: 4 daggers at level
    // 2, 5 at level 3, hence +1.
    EXPECT_EQ(text(details->nextVolleyTxt), "Level 3: 5 daggers a volley (+1 dagger)");
    game::CardShop& lobby = l.shop();
    // GetUpgradePrice takes the level the card has now, so 2 gives the price of reaching level 3.
    EXPECT_EQ(text(details->priceTxt), "Level 3 costs " + std::to_string(lobby.GetUpgradePrice(2)) + " gold");
    EXPECT_EQ(l.prefs().GetInt("gold", 0), 1000) << "looking costs nothing";
    ASSERT_TRUE(l.Tap("cardDetails/detailsClose"));
    EXPECT_FALSE(details->IsShowing());

    // A locked card tells what it would do at the level it joins at (the Wizard's best, 2) and what it costs.
    ASSERT_TRUE(l.Tap("pageWizard/card1/art"));
    ASSERT_TRUE(details->IsShowing());
    EXPECT_EQ(text(details->volleyTxt), "Joins at level 2: 2 stones a volley");
    EXPECT_EQ(text(details->priceTxt),
              "Unlock for " + std::to_string(lobby.GetUnlockPrice("Wizard", 1)) + " gold");
    ASSERT_TRUE(l.Tap("cardDetails/detailsClose"));

    // The card's own upgrade button still buys, and the details follow the new level.
    ASSERT_TRUE(l.Tap("pageWizard/card0/btn"));
    // Buying moves the saved level from 2 to 3, so the panel opened next must read the new level
    // and ask for the price of level 4.
    EXPECT_EQ(l.prefs().GetInt("wiz_dagger_level", 0), 3);
    EXPECT_FALSE(details->IsShowing()) << "the button is not the picture";
    ASSERT_TRUE(l.Tap("pageWizard/card0/art"));
    EXPECT_EQ(text(details->volleyTxt), "Level 3: 5 daggers a volley");
    EXPECT_EQ(text(details->priceTxt), "Level 4 costs " + std::to_string(lobby.GetUpgradePrice(3)) + " gold");
}

TEST(CardDetails, AnUpgradeOfferTellsWhatTheNextLevelAddsUnderItsCaption) {
    using namespace battle_test;
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, "[{\"waves\": [" +
                                   WaveJson(1, true, R"([{"type": "UpgradeCard"}, {"type": "ReduceCooldown"}])") +
                                   ", " + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    EXPECT_EQ(b.info(0), "") << "no line under a hero";
    Kill(b, 1);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 120));
    testing_support::Step(*rt, 40);
    EXPECT_EQ(b.caption(0), "1->2") << "the caption itself is unchanged";
    // The step from 1 to 2 takes the dagger from 3 to 4 projectiles, the same wording CardInfo
    // gives in the lobby.
    EXPECT_EQ(b.info(0), "+1 dagger");
    EXPECT_EQ(b.caption(1), "Reduce CD -20%");
    // A cooldown offer raises no card level, so its info line has to be empty and not keep text
    // from another offer.
    EXPECT_EQ(b.info(1), "");
}

}  // namespace
