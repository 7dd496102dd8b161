// SPDX-License-Identifier: MIT
// Numbers at the edges of the store and of the int range: negative counters read as 0, an unlock flag is any value
// but 0, volleys and levels saturate instead of wrapping, and the command line names each option's real range.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/lobby/LobbyManager.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "tests/game/LobbyFixture.h"
#include "tests/support/Harness.h"

using lobby_test::Lobby;

namespace {

const game::AttackType kAllTypes[] = {
    game::AttackType::Wizard_MagicBall,   game::AttackType::Wizard_WizStone,        game::AttackType::Wizard_Dagger,
    game::AttackType::Wizard_WindPush,    game::AttackType::Inventor_FireBomb,      game::AttackType::Inventor_Piercing_Cogs,
    game::AttackType::Inventor_Dagger,    game::AttackType::Inventor_Drone,         game::AttackType::Samurai_Hammer,
    game::AttackType::Samurai_Blades,     game::AttackType::Samurai_ArrowRain,      game::AttackType::Samurai_Shiruken_Spinning};

}  // namespace

TEST(StoredCounters, ACounterBelowZeroReadsAsZeroWithOneWarning) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", INT_MIN);
        p.SetInt("gems", -3);
        p.SetInt("NextLevelIndex", INT_MIN + 1);
        p.SetInt("inv_cog", 1);
        p.SetInt("inv_cog_level", -5);
        p.SetInt("Deck_Wizard_Active", -1);  // a flag, not a counter: left as it is
    });
    EXPECT_EQ(l.Gold(), 0);
    EXPECT_EQ(l.prefs().GetInt("gems"), 0);
    EXPECT_EQ(l.prefs().GetInt("NextLevelIndex"), 0);
    EXPECT_EQ(l.prefs().GetInt("inv_cog_level"), 0);
    EXPECT_EQ(l.prefs().GetInt("Deck_Wizard_Active"), -1);
    EXPECT_EQ(l.shop().coinsTxt->text, "0");
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Warning, "[Progress] 'gold' holds -2147483648, below 0"));
    int warnings = 0;
    for (const auto& e : l.rt->log().Captured())
        if (e.level == engine::LogLevel::Warning && e.text.rfind("[Progress]", 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 4);
    l.Enter();  // read once: a later visit has nothing left to say
    int again = 0;
    for (const auto& e : l.rt->log().Captured())
        if (e.level == engine::LogLevel::Warning && e.text.rfind("[Progress]", 0) == 0) ++again;
    EXPECT_EQ(again, 4);
}

TEST(StoredCounters, AnyUnlockFlagButZeroIsUnlockedAndAnUnlockNeverLowersALevel) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("inv_cog", 2);  // written by a tool
        p.SetInt("inv_cog_level", 7);
        p.SetInt("inv_sword", 0);  // locked again by hand, its level kept
        p.SetInt("inv_sword_level", 5);
        p.SetInt("gold", 100000);
    });
    EXPECT_TRUE(game::CardKeys::IsUnlocked(l.prefs(), "inv_cog"));
    l.shop().UpgradeCard("Inventor", 1);  // the lobby's position of inv_cog
    EXPECT_EQ(l.prefs().GetInt("inv_cog_level"), 8) << "an unlocked card is upgraded";
    l.shop().UnlockCard("Inventor", 1);
    EXPECT_EQ(l.prefs().GetInt("inv_cog_level"), 8) << "an unlocked card is not unlocked again";
    l.shop().UnlockCard("Inventor", 2);  // inv_sword
    EXPECT_EQ(l.prefs().GetInt("inv_sword"), 1);
    // Never lower than its stored 5; and as a new card it joins at the level of the hero's best card, the cog's 8.
    EXPECT_EQ(l.prefs().GetInt("inv_sword_level"), 8);
}

TEST(StoredCounters, VolleysAndLevelsSaturateAtTheTopOfTheIntRange) {
    for (const game::AttackType type : kAllTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        const int most = game::Bullet::VolleySize(type, 1000);
        // From the level where 4 x level first passes the int range up to the top: the largest volley, never less.
        for (const int level : {536870912, 600000000, INT_MAX - 2, INT_MAX})
            EXPECT_EQ(game::Bullet::VolleySize(type, game::Bullet::ChainCountForLevel(level)), most) << level;
    }
    EXPECT_EQ(game::Bullet::StrikesPerProjectile(game::AttackType::Inventor_Drone, INT_MAX),
              game::Bullet::StrikesPerProjectile(game::AttackType::Inventor_Drone, 1000));
    game::CardSO card;
    card.attackType = game::AttackType::Samurai_Hammer;
    card.baseDmg = 10;
    card.damageGrowth = 0.1f;
    EXPECT_EQ(card.DamageAtLevel(INT_MIN), 10);
    EXPECT_EQ(card.DamageAtLevel(INT_MAX), card.DamageAtLevel(INT_MAX - 1));
    card.sessionLevel = INT_MAX;
    card.IncrementSessionLevel();
    EXPECT_EQ(card.sessionLevel, INT_MAX);
}

TEST(StoredCounters, EveryRangeMessageNamesTheRealRange) {
    const std::string bin = DECKGUARD_BINARY;
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--headless --level 2147483647", "--level needs a level index: a whole number from 0 to 1000000000"},
        {"--headless --battles 0", "--battles needs a whole number from 1 to 1000000000"},
        {"--headless --seed 99999999999999999999", "--seed needs a whole number from 0 to 9223372036854775807"},
        {"--headless --frames -1", "--frames needs a whole number from 0 to 9223372036854775807"},
        {"--simulate --runs 0", "--runs needs a whole number from 1 to 1000000"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(testing_support::RunCommand(bin + " " + c.args, &out), 2) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
}
