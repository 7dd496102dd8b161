// SPDX-License-Identifier: MIT
// The offers between waves (what each request becomes in the running battle's state) and the battle HUD's texts,
// captions and bar.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/Slider.h"
#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// Checks what a board really offers for the options asked of it, and what the battle's labels then
// show. The first test walks a table: each row gets a new runtime and its own prefs, RunRoguelike
// is started with the row's requests, and CurrentOptions and the captions are compared slot by
// slot with the expected list. Order matters there, because the level index goes in before the
// battle loads, but deck and card keys only after the hero pick has cleared them. The second test
// bypasses RunRoguelike and calls the UI's setters directly, then reads labels and slider back.
struct Request {
    OptionType type;
    int healthAmount = 250;
};
struct Offered {
    OptionType type;
    std::string hero;
    int healthAmount = -1;  // checked only for health-ups
};
// One row of the table; offered[i] is what slot i must show, so the order of both lists counts.
struct OfferCase {
    const char* what;
    std::vector<Request> requests;
    std::vector<std::string> active;      // heroes whose decks play
    std::vector<std::string> unlocked;    // card keys unlocked besides the first-run ones
    int levelIndex;
    std::vector<Offered> offered;
};

// Gives the kinds as text, so a failed comparison prints two readable names instead of two enum
// numbers.
const char* Name(OptionType t) {
    switch (t) {
        case OptionType::UpgradeCard: return "UpgradeCard";
        case OptionType::ReduceCooldown: return "ReduceCooldown";
        case OptionType::NewHero: return "NewHero";
        case OptionType::HealthUp: return "HealthUp";
    }
    return "?";
}

TEST(Offers, EachRequestBecomesAnOfferTheBattleCanGive) {
    using T = OptionType;
    const std::vector<std::string> allWizard = {"wiz_feather", "wiz_ring", "wiz_stone"};
    // In the first row only four of six upgrade requests stay upgrades, each for a different card;
    // the fifth turns into a new hero and the sixth into a shorter cooldown. In the second row the
    // repeated health-up turns into an upgrade, since a board holds one health-up. Amounts of 0
    // and -5 come out as 250, while 40 is kept.
    const OfferCase cases[] = {
        {"six upgrades, only the Wizard, level index 3",
         {{T::UpgradeCard}, {T::UpgradeCard}, {T::UpgradeCard}, {T::UpgradeCard}, {T::UpgradeCard}, {T::UpgradeCard}},
         {"Wizard"},
         allWizard,
         3,
         {{T::UpgradeCard, "Wizard"},
          {T::UpgradeCard, "Wizard"},
          {T::UpgradeCard, "Wizard"},
          {T::UpgradeCard, "Wizard"},
          {T::NewHero, "Inventor"},
          {T::ReduceCooldown, "Wizard"}}},
        {"two health-ups on one board",
         {{T::HealthUp}, {T::HealthUp}},
         {"Wizard"},
         allWizard,
         3,
         {{T::HealthUp, "Wizard", 250}, {T::UpgradeCard, "Wizard"}}},
        {"a new hero with both heroes active before the Samurai opens",
         {{T::NewHero}},
         {"Inventor", "Wizard"},
         {},
         6,
         {{T::UpgradeCard, ""}}},
        {"a new hero at level index 7 can be the Samurai",
         {{T::NewHero}},
         {"Inventor", "Wizard"},
         {},
         7,
         {{T::NewHero, "Samurai"}}},
        {"health amounts 0, -5 and 40 with 250 the default", {{T::HealthUp, 0}}, {"Inventor"}, {}, 3,
         {{T::HealthUp, "Inventor", 250}}},
        {"", {{T::HealthUp, -5}}, {"Inventor"}, {}, 3, {{T::HealthUp, "Inventor", 250}}},
        {"", {{T::HealthUp, 40}}, {"Inventor"}, {}, 3, {{T::HealthUp, "Inventor", 40}}},
        {"a cooldown request names an active hero", {{T::ReduceCooldown}}, {"Inventor"}, {}, 0,
         {{T::ReduceCooldown, "Inventor"}}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("NextLevelIndex", c.levelIndex);
        Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(3) + "]}]");
        testing_support::Step(*rt);  // the hero pick has cleared the run's keys
        // Written any earlier, these keys would be wiped by the hero pick and the row would run
        // without its decks.
        for (const std::string& hero : c.active) p.SetInt("Deck_" + hero + "_Active", 1);
        for (const std::string& key : c.unlocked) {
            p.SetInt(key, 1);
            p.SetInt(key + "_level", 1);
        }
        std::vector<RoguelikeOption> requests;
        for (const Request& r : c.requests) {
            RoguelikeOption o;
            o.type = r.type;
            o.healthAmount = r.healthAmount;
            requests.push_back(o);
        }
        // The options are read right after this call with no step in between, so the routine has
        // to fill them before it first waits. The 2 is the wave number that the board's title
        // names.
        engine::StartRoutine(b.rm.RunRoguelike(2, requests));
        const std::vector<RoguelikeOption>& got = b.rm.CurrentOptions();
        // Stops the row on a different count, because the loop below indexes the expected list by
        // the same i.
        ASSERT_EQ(got.size(), c.offered.size());
        std::set<const CardSO*> upgraded;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("option " + std::to_string(i));
            EXPECT_STREQ(Name(got[i].type), Name(c.offered[i].type));
            // A row without a hero accepts the offer from whichever active deck it came.
            if (!c.offered[i].hero.empty()) {
                EXPECT_EQ(got[i].deckName, c.offered[i].hero);
            }
            if (got[i].type == OptionType::UpgradeCard) {
                ASSERT_TRUE(got[i].targetCard);
                EXPECT_TRUE(upgraded.insert(got[i].targetCard.get()).second) << "each card once per board";
                EXPECT_EQ(got[i].newLevel, got[i].oldLevel + 1);
            }
            if (got[i].type == OptionType::ReduceCooldown) {
                // It speeds up the deck: the deck's (or its hero's) own picture, never a card the player may lack.
                const engine::Sprite* art = got[i].GetArtwork();
                EXPECT_NE(art, nullptr);
                for (CardSO* card : rt->assets().All<CardSO>("card")) EXPECT_NE(art, card->artwork.get()) << card->cardName;
            }
            // The caption is built from the expected amount, so a request of 0 must give 250 in
            // the option and "Health +250" in the slot.
            if (c.offered[i].type == OptionType::HealthUp) {
                EXPECT_EQ(got[i].healthAmount, c.offered[i].healthAmount);
                EXPECT_EQ(b.caption(static_cast<int>(i)), "Health +" + std::to_string(c.offered[i].healthAmount));
            }
        }
        EXPECT_EQ(LabelText(b.ui.roguelikeText), "Wave 2 complete!\nChoose an option:");
    }
}

TEST(Hud, CaptionsTextsAndTheBarAsTheBattleSetsThem) {
    auto rt = MakeBattleRuntime();
    rt->prefs().SetInt("NextLevelIndex", 4);
    Battle b = LoadBattle(*rt, "[{\"waves\": [" + WaveJson(3) + "]}]");
    testing_support::Step(*rt);
    ASSERT_TRUE(b.board.activeSelf()) << "the hero pick";
    // The label counts from one while the pref counts from zero: index 4 reads "Lvl 5".
    EXPECT_EQ(LabelText(b.ui.levelTxt), "Lvl 5") << "the level is named while the hero pick shows";

    // Offer captions by kind.
    struct Caption {
        OptionType type;
        int oldLevel, newLevel, healthAmount;
        std::string want;
    };
    // Upgrades show both levels, and a new hero shows the deck name, which is "Wizard" in every
    // row. Given 0 or -5 directly, the UI raises the amount to 1; the default of 250 seen in the
    // first test comes from the offer routine, not from here.
    const Caption captions[] = {
        {OptionType::UpgradeCard, 2, 3, 250, "2->3"},
        {OptionType::ReduceCooldown, 0, 0, 250, "Reduce CD -20%"},
        {OptionType::NewHero, 0, 0, 250, "Wizard"},
        {OptionType::HealthUp, 0, 0, 250, "Health +250"},
        {OptionType::HealthUp, 0, 0, 0, "Health +1"},
        {OptionType::HealthUp, 0, 0, -5, "Health +1"},
    };
    for (const Caption& c : captions) {
        RoguelikeOption o;
        o.type = c.type;
        o.deckName = "Wizard";
        o.oldLevel = c.oldLevel;
        o.newLevel = c.newLevel;
        o.healthAmount = c.healthAmount;
        // The same slot is written again for each row, so a caption must replace the one before it
        // completely.
        b.ui.SetRoguelikeOption(1, o);
        EXPECT_EQ(b.caption(1), c.want);
    }

    // The bar shows its value clamped to 0..1; the texts show what they are given.
    auto* bar = b.ui.slider->GetComponent<engine::Slider>();
    // Only the first entry spells out std::pair; the list takes its element type from it, and the
    // other braces convert to that.
    for (auto [set, shown] : {std::pair{-0.5f, 0.f}, {0.3f, 0.3f}, {1.7f, 1.f}}) {
        b.ui.SetSliderValue(set);
        EXPECT_FLOAT_EQ(bar->value(), shown) << set;
    }
    // Nothing is clamped here, unlike the bar: -7 gems keep their sign.
    b.ui.SetCoins(1234);
    b.ui.SetGems(-7);
    b.ui.SetWaveText("Wave 2/3");
    b.ui.SetHealthText("0");
    EXPECT_EQ(LabelText(b.ui.coinsTxt), "1234");
    EXPECT_EQ(LabelText(b.ui.gemsTxt), "-7");
    EXPECT_EQ(LabelText(b.ui.waveTxt), "Wave 2/3");
    EXPECT_EQ(LabelText(b.ui.healthTxt), "0");
}

}  // namespace
