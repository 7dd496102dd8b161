// Cards that explain themselves: what a card's volley holds at a level and what the next level adds, on the lobby's
// card details and under an upgrade offer's caption.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/Bullet.h"
#include "Scripts/CardDetails.h"
#include "Scripts/LobbyManager.h"
#include "Scripts/CardInfo.h"
#include "Scripts/CardSO.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/game/BattleFixture.h"
#include "tests/game/LobbyFixture.h"

namespace {

using game::CardInfo;

// Hands out the loaded asset itself and not a copy, so tests can compare its artwork by pointer
// and read the tuned damage from it.
game::CardSO& Card(engine::Runtime& rt, const std::string& key) {
    game::CardSO* card = rt.assets().Find<game::CardSO>("card", key);
    EXPECT_NE(card, nullptr) << key;
    return *card;
}

// The next-level text is the difference between two volleys: wiz_dagger has 3 at level 1 and 4 at
// level 2, so "+1 dagger". Where no level adds more, it names the maximum instead.
TEST(CardDetails, TheWordsFollowWhatTheVolleysFire) {
    auto rt = testing_support::MakeGameRuntime();
    struct Case {
        const char* card;
        int level;
        const char* volley;
        const char* next;
    };
    // The rows cover the wording's branches: singular and plural, two counts in one volley, a
    // maximum, and a card without a count. At level 5 inv_bee gains a drone but no sting, so the
    // unchanged part is left out.
    const Case cases[] = {
        {"wiz_dagger", 1, "3 daggers a volley", "+1 dagger"},
        {"wiz_dagger", 2, "4 daggers a volley", "+1 dagger"},
        {"wiz_dagger", 4, "6 daggers a volley", "Max: 6 daggers"},
        {"wiz_ring", 6, "8 magic balls a volley", "Max: 8 magic balls"},
        {"wiz_stone", 1, "2 stones a volley", "+1 stone"},
        {"inv_cog", 1, "6 cogs a volley", "+2 cogs"},
        {"inv_bee", 1, "4 drones a volley, 2 stings each", "+1 drone, +1 sting"},
        {"inv_bee", 5, "8 drones a volley, 6 stings each", "+1 drone"},
        {"sam_shuriken", 1, "4 shuriken a volley", "+4 shuriken"},
        {"sam_knife", 3, "6 blades a volley", "Max: 6 blades"},
        {"wiz_feather", 3, "Blows every enemy back", "Same gust at every level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " at level " + std::to_string(c.level));
        const game::CardSO& card = Card(*rt, c.card);
        EXPECT_EQ(CardInfo::VolleyText(card, c.level), c.volley);
        EXPECT_EQ(CardInfo::NextLevelText(card, c.level), c.next);
    }
    // The damage is the card's own, as data/cards.json tunes it.
    EXPECT_EQ(CardInfo::DamageText(Card(*rt, "wiz_dagger")),
              "Damage per hit: " + std::to_string(Card(*rt, "wiz_dagger").baseDmg));
    // The bee's damage is worded per sting, matching the stings its volley text counts.
    EXPECT_EQ(CardInfo::DamageText(Card(*rt, "inv_bee")),
              "Damage per sting: " + std::to_string(Card(*rt, "inv_bee").baseDmg));
    // A level of 0 or 1 fires the same volley.
    EXPECT_EQ(game::Bullet::VolleySize(game::AttackType::Samurai_Hammer, game::Bullet::ChainCountForLevel(0)),
              game::Bullet::VolleySize(game::AttackType::Samurai_Hammer, game::Bullet::ChainCountForLevel(1)));
}

// Goes through one lobby session in order: an unlocked card, a locked one, then a purchase. The
// later steps rely on the gold and level left by the earlier ones.
TEST(CardDetails, TappingACardOnAHeroPageOpensItsDetails) {
    lobby_test::Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 1000);
        p.SetInt("wiz_dagger", 1);
        p.SetInt("wiz_dagger_level", 2);
    });
    // Looked up once while still closed; the same object is then refilled for each card tapped.
    auto* details = l.rt->activeScene()->FindObjectOfType<game::CardDetails>(true);
    ASSERT_NE(details, nullptr);
    // A text that isn't wired up gives "<missing>", so the comparison fails with a readable
    // message instead of a null access.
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
    // Compares pointers: the details must show the card's own artwork asset, not just a similar
    // picture.
    EXPECT_EQ(details->art->sprite.get(), Card(*l.rt, "wiz_dagger").artwork.get());
    EXPECT_EQ(text(details->damageTxt), "Damage per hit: " + std::to_string(Card(*l.rt, "wiz_dagger").baseDmg));
    EXPECT_EQ(text(details->volleyTxt), "Level 2: 4 daggers a volley");
    // wiz_dagger fires two more than its level in this range, so level 3 has 5.
    EXPECT_EQ(text(details->nextVolleyTxt), "Level 3: 5 daggers a volley (+1 dagger)");
    game::LobbyManager& lobby = l.lobby();
    // The price is asked for with the current level: GetUpgradePrice(2) is the cost of going from
    // 2 to 3.
    EXPECT_EQ(text(details->priceTxt), "Level 3 costs " + std::to_string(lobby.GetUpgradePrice(2)) + " gold");
    EXPECT_EQ(l.prefs().GetInt("gold", 0), 1000) << "looking costs nothing";
    ASSERT_TRUE(l.Tap("cardDetails/detailsClose"));
    EXPECT_FALSE(details->IsShowing());

    // A locked card tells what it would do and what it costs to unlock.
    ASSERT_TRUE(l.Tap("pageWizard/card1/art"));
    ASSERT_TRUE(details->IsShowing());
    // A locked card is described by its level 1 volley, the same 2 stones as in the table of the
    // test above.
    EXPECT_EQ(text(details->volleyTxt), "Once unlocked: 2 stones a volley");
    // The 1 is the card's place on the hero's page, counted from 0, and matches card1 in the
    // tapped path.
    EXPECT_EQ(text(details->priceTxt),
              "Unlock for " + std::to_string(lobby.GetUnlockPrice("Wizard", 1)) + " gold");
    ASSERT_TRUE(l.Tap("cardDetails/detailsClose"));

    // The card's own upgrade button still buys, and the details follow the new level.
    ASSERT_TRUE(l.Tap("pageWizard/card0/btn"));
    // The level was set to 2 at the start, so one tap on the button has to raise it by exactly
    // one.
    EXPECT_EQ(l.prefs().GetInt("wiz_dagger_level", 0), 3);
    EXPECT_FALSE(details->IsShowing()) << "the button is not the picture";
    ASSERT_TRUE(l.Tap("pageWizard/card0/art"));
    // Opening the details again has to read the level afresh; text kept from the first opening
    // would still say level 2.
    EXPECT_EQ(text(details->volleyTxt), "Level 3: 5 daggers a volley");
    EXPECT_EQ(text(details->priceTxt), "Level 4 costs " + std::to_string(lobby.GetUpgradePrice(3)) + " gold");
}

// Offers an upgrade next to a cooldown cut, to show that the extra line belongs to card upgrades.
// The level needs its second wave, or clearing the first would be the win and no offer would open.
TEST(CardDetails, AnUpgradeOfferTellsWhatTheNextLevelAddsUnderItsCaption) {
    using namespace battle_test;
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, "[{\"waves\": [" +
                                   WaveJson(1, true, R"([{"type": "UpgradeCard"}, {"type": "ReduceCooldown"}])") +
                                   ", " + WaveJson(1) + "]}]");
    PickHero(b, "Wizard");
    EXPECT_EQ(b.info(0), "") << "no line under a hero";
    // The first wave has a single unit, so this one kill clears it and leads to the offer.
    Kill(b, 1);
    ASSERT_TRUE(StepUntil(*rt, [&] { return b.board.activeSelf(); }, 120));
    testing_support::Step(*rt, 40);
    EXPECT_EQ(b.caption(0), "1->2") << "the caption itself is unchanged";
    // The same words as CardInfo gives for wiz_dagger at level 1, in step with the caption's 1->2.
    EXPECT_EQ(b.info(0), "+1 dagger");
    EXPECT_EQ(b.caption(1), "Reduce CD -20%");
    // An option that upgrades no card leaves the line empty, so nothing of an earlier text may
    // remain there.
    EXPECT_EQ(b.info(1), "");
}

}  // namespace
