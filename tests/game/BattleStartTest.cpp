// SPDX-License-Identifier: MIT
// The battle's start: level choice, the nested pause, decks switched by their keys, the hero pick's options and the
// hero slots by level.
#include <gtest/gtest.h>

#include "tests/game/BattleFixture.h"

using namespace battle_test;
using namespace game;

namespace {

// Builds an array of `count` identical levels, each with one wave of a single unit. They need not
// differ, since the tests look at the index chosen and not at what is played.
std::string Levels(int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) s += std::string(i ? ", " : "") + R"({"waves": [)" + WaveJson(1) + "]}";
    return s + "]";
}

TEST(BattleStart, LevelChoiceFollowsTheStoreClampedToTheLevels) {
    // The marker for an absent key is -100 because smaller negatives are real input here: -3 is a
    // stored value that has to be clamped.
    struct Case {
        int nextLevel;  // -100: key absent
        int match;      // -100: key absent
        int want;
    };
    const Case cases[] = {
        {-100, 2, 2},   // no "NextLevelIndex": the arena match decides
        {-100, 4, 4},
        {-100, -100, 0},
        {9, 2, 4},      // past the last level: the last level again
        {-3, 2, 0},     // negative: the first level
        {3, 0, 3},
    };
    for (const auto& c : cases) {
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        // An absent key must stay unwritten, since even a stored 0 would count as a choice. The
        // row {3, 0} shows that a stored index wins over the arena match.
        if (c.nextLevel != -100) p.SetInt("NextLevelIndex", c.nextLevel);
        if (c.match != -100) p.SetInt("Arena_Match_Index", c.match);
        // Five levels give the indices 0 to 4, which is why 9 ends at 4.
        Battle b = LoadBattle(*rt, Levels(5));
        EXPECT_EQ(b.gm.currentLevelIndex(), c.want) << "NextLevelIndex " << c.nextLevel << ", match " << c.match;
        // The store is left as it was, but for a negative counter, which reads as 0 from then on.
        EXPECT_EQ(p.GetInt("NextLevelIndex", -1), c.nextLevel == -100 ? -1 : std::max(0, c.nextLevel));
    }
    // A battle without levels could never be played: its data is refused.
    auto rt = MakeBattleRuntime();
    // ADD_FAILURE reports a load that went through. Only DataError is caught, so an exception of
    // another type fails the test as well.
    try {
        LoadBattle(*rt, "[]");
        ADD_FAILURE() << "a battle without levels loaded";
    } catch (const engine::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("at least one level"), std::string::npos) << e.what();
    }
}

TEST(BattleStart, PauseNestsByDepthAndSwitchedOffDecksStayPaused) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, Levels(1));
    testing_support::Step(*rt);  // the hero pick opens: first pause
    ASSERT_TRUE(b.board.activeSelf());
    EXPECT_EQ(b.gm.pauseDepth(), 1);
    EXPECT_EQ(rt->time().timeScale, 0.f);
    EXPECT_TRUE(engine::IsAudioPaused(*rt));
    // The decks stand in the order of the scene's list: 0 Inventor, 1 Wizard, 2 Samurai.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(b.deck(i).gameObject().activeSelf()) << "every deck is off during the pick";
        EXPECT_FALSE(b.deck(i).gameObject().parent()->activeSelf()) << "and its holder too";
        EXPECT_TRUE(b.deck(i).IsFiringPaused());
    }

    // The hero pick already holds depth 1, so this pair goes to 2 and back to 1, and time may only
    // restart at 0.
    b.gm.PauseGameForRoguelike();
    b.gm.ResumeGameAfterRoguelike();
    EXPECT_EQ(rt->time().timeScale, 0.f) << "one resume of two pauses keeps the battle stopped";
    EXPECT_EQ(b.gm.pauseDepth(), 1);

    b.gm.ActivateDeckAnimatorParent(1);  // the Wizard's deck comes on with its holder
    // Switching a deck on releases its firing although the battle is still paused at depth 1; the
    // time scale of 0 is what keeps the battle stopped.
    EXPECT_TRUE(b.deck(1).gameObject().activeInHierarchy());
    EXPECT_FALSE(b.deck(1).IsFiringPaused());
    // Decks are paused only on the step from depth 0 to 1, so a nested pause leaves the deck just
    // switched on as it is.
    b.gm.PauseGameForRoguelike();  // depth 2 again: nothing new is paused...
    EXPECT_FALSE(b.deck(1).IsFiringPaused());
    b.gm.ResumeGameAfterRoguelike();
    b.gm.ResumeGameAfterRoguelike();
    EXPECT_EQ(rt->time().timeScale, 1.f);
    EXPECT_FALSE(engine::IsAudioPaused(*rt));
    EXPECT_FALSE(b.deck(1).IsFiringPaused());
    EXPECT_TRUE(b.deck(0).IsFiringPaused()) << "a deck that is off stays paused";

    // A resume at depth 0 stays at 0 and still restarts time.
    rt->time().timeScale = 0;
    // If the depth fell to -1 here, the next pause would only bring it back to 0 and would not
    // count as a first pause. The checks after the next call would catch that.
    b.gm.ResumeGameAfterRoguelike();
    EXPECT_EQ(b.gm.pauseDepth(), 0);
    EXPECT_EQ(rt->time().timeScale, 1.f);
    b.gm.PauseGameForRoguelike();
    EXPECT_EQ(rt->time().timeScale, 0.f) << "a pause after that is a first pause again";
    EXPECT_TRUE(b.deck(1).IsFiringPaused());
}

TEST(BattleStart, DecksFollowTheirKeysOnlyAtOne) {
    auto rt = MakeBattleRuntime();
    Battle b = LoadBattle(*rt, Levels(1));
    // This step has to come before the keys are set: the start of a battle writes 0 to them, which
    // would wipe the values under test.
    testing_support::Step(*rt);
    b.prefs.SetInt("Deck_Inventor_Active", 1);
    b.prefs.SetInt("Deck_Wizard_Active", 2);
    b.prefs.SetInt("Deck_Samurai_Active", 0);
    // The Samurai deck is switched on first, so that its key of 0 has to turn it and its holder
    // off and not merely leave them off.
    b.gm.ActivateDeckAnimatorParent(2);
    b.gm.ActivateDecksFromPrefs();
    EXPECT_TRUE(b.deck(0).gameObject().activeInHierarchy());
    EXPECT_FALSE(b.deck(0).IsFiringPaused());
    EXPECT_FALSE(b.deck(1).gameObject().activeSelf()) << "2 is not 1";
    EXPECT_FALSE(b.deck(2).gameObject().activeSelf());
    EXPECT_FALSE(b.deck(2).gameObject().parent()->activeSelf());
    EXPECT_TRUE(b.deck(2).IsFiringPaused());
    b.gm.ActivateDeckAnimatorParent(3);  // outside the decks: nothing
    b.gm.ActivateDeckAnimatorParent(-1);
}

TEST(BattleStart, HeroPickOffersSamuraiFromLevelIndexSevenAndClearsTheRunKeys) {
    for (int level : {3, 7}) {
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        // The scene has one level, so level 0 is played in both runs; the offer follows the stored
        // index and not the clamped one.
        p.SetInt("NextLevelIndex", level);
        p.SetInt("Hero_Wizard", 1);  // left over from the previous battle
        p.SetInt("Deck_Samurai_Active", 1);
        Battle b = LoadBattle(*rt, Levels(1));
        testing_support::Step(*rt);
        for (const char* k : {"Deck_Inventor_Active", "Deck_Wizard_Active", "Deck_Samurai_Active", "Hero_Inventor",
                              "Hero_Wizard", "Hero_Samurai"})
            EXPECT_EQ(p.GetInt(k, -1), 0) << k;
        auto options = b.rm.GetUnlockedHeroOptions();
        std::vector<std::string> names;
        for (auto& o : options) {
            EXPECT_EQ(o.type, OptionType::NewHero);
            // An ASSERT, because the next line reads through this reference.
            ASSERT_TRUE(o.targetHero);
            EXPECT_EQ(o.targetHero->heroName, o.deckName);
            EXPECT_EQ(o.healthAmount, 250);
            names.push_back(o.deckName);
        }
        std::vector<std::string> want = {"Inventor", "Wizard"};
        if (level == 7) want.push_back("Samurai");
        EXPECT_EQ(names, want) << "level index " << level;
        // Heroes already picked in this battle are what a later call offers.
        p.SetInt("Hero_Samurai", 1);
        // This holds at index 3 too, where the first offer leaves the Samurai out: once a hero is
        // marked as picked, the level no longer matters.
        options = b.rm.GetUnlockedHeroOptions();
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].deckName, "Samurai");
    }
}

TEST(BattleStart, HeroSlotsShowByLevel) {
    struct Case {
        int level;
        bool inventor, samurai;
    };
    // 6 and 7 stand on both sides of the Samurai's unlock. For the Inventor's slot the rows only
    // show that it is hidden at 0 and shown at 6, not where it changes.
    for (const Case& c : {Case{0, false, false}, Case{6, true, false}, Case{7, true, true}}) {
        auto rt = MakeBattleRuntime();
        rt->prefs().SetInt("NextLevelIndex", c.level);
        Battle b = LoadBattle(*rt, Levels(1));
        testing_support::Step(*rt);
        engine::GameObject* inv = b.rm.InventorSlot.get();
        engine::GameObject* sam = b.rm.SamuraiRSlot.get();
        EXPECT_EQ(inv->activeSelf(), c.inventor) << c.level;
        EXPECT_EQ(sam->activeSelf(), c.samurai) << c.level;
        // The slot is compared with its parent object because a locked slot is detached as well as
        // switched off. The manager's own reference still reaches it then.
        EXPECT_EQ(sam->parent() == b.rm.SamuraiRSlotParent.get(), c.samurai) << "hidden, it leaves its parent";
        EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Info, c.samurai ? "RoguelikeManager: Samurai deck unlocked"
                                                                          : "RoguelikeManager: Samurai deck locked"));
    }
}

TEST(BattleStart, SessionLevelsComeFromTheSavedLevels) {
    auto rt = MakeBattleRuntime();
    auto& p = rt->prefs();
    p.SetInt("wiz_feather", 1);  // unlocked, no level stored: level 1
    p.SetInt("wiz_ring", 1);
    p.SetInt("wiz_ring_level", -2);  // a level of 0 or less: 1
    p.SetInt("wiz_stone", 2);        // not 0: unlocked
    p.SetInt("wiz_stone_level", 4);
    // The fixture has already unlocked this card at level 1; the 5 replaces that level.
    p.SetInt("wiz_dagger_level", 5);
    // All keys must be stored before the load, since the session levels are worked out during the
    // start of the battle.
    Battle b = LoadBattle(*rt, Levels(1));
    testing_support::Step(*rt);
    // Looks the card up anew on each call, so it also sees the levels changed later in this test.
    auto level = [&](const char* name) { return rt->assets().Find<CardSO>("card", name)->sessionLevel; };
    EXPECT_EQ(level("wiz_dagger"), 5);
    EXPECT_EQ(level("wiz_feather"), 1);
    EXPECT_EQ(level("wiz_ring"), 1);
    EXPECT_EQ(level("wiz_stone"), 4);
    // The Inventor's bomb was never unlocked, and a locked card has session level 0, not 1.
    EXPECT_EQ(level("inv_bomb"), 0);
    auto unlocked = b.rm.GetUnlockedCards("Wizard");
    // Four cards: the dagger from the fixture and the feather, ring and stone set above.
    ASSERT_EQ(unlocked.size(), 4u);
    EXPECT_EQ(unlocked[2]->cardName, rt->assets().Find<CardSO>("card", "wiz_ring")->cardName);
    EXPECT_EQ(b.deck(1).cards.size(), 4u) << "each deck receives its hero's unlocked cards";
    // A key is searched for only among the named hero's cards, so another hero's card or an
    // unknown hero gives an empty string.
    EXPECT_EQ(b.rm.GetCardKey("Wizard", rt->assets().Find<CardSO>("card", "wiz_ring")), "wiz_ring");
    EXPECT_EQ(b.rm.GetCardKey("Wizard", rt->assets().Find<CardSO>("card", "inv_bee")), "");
    EXPECT_EQ(b.rm.GetCardKey("Nobody", rt->assets().Find<CardSO>("card", "inv_bee")), "");

    // A hero joining mid-battle starts again from its saved levels.
    rt->assets().Find<CardSO>("card", "wiz_dagger")->sessionLevel = 9;
    // The 9 was only in memory and the store still says 5, so the level falls back to 5. The call
    // also marks the hero as picked and its deck as active in the store.
    b.rm.SetActiveHero("Wizard");
    EXPECT_EQ(level("wiz_dagger"), 5);
    EXPECT_EQ(b.rm.ActiveHeroDeckName(), "Wizard");
    EXPECT_EQ(p.GetInt("Hero_Wizard", 0), 1);
    EXPECT_EQ(p.GetInt("Deck_Wizard_Active", 0), 1);
}

TEST(BattleStart, ACardFightsAtMostItsHerosLeadAboveTheWeakestCard) {
    // The Inventor's drone at 20 beside its three partners; a locked partner counts as level 0.
    struct Case {
        const char* name;
        int lead;      // the hero's cardLead (0: no limit)
        int partners;  // the level of the other three cards (0: locked)
        int fightsAt;
    };
    // The limit is the weakest card's level plus the lead. With partners at 5 it is 5 + 10 = 15,
    // which cuts the 20; with partners at 15 it is 25, so the 20 stands.
    const Case cases[] = {
        {"partners locked: held at the lead", 10, 0, 10},
        {"partners at 5: held 10 above them", 10, 5, 15},
        {"partners at 15: within the lead", 10, 15, 20},
        {"no lead", 0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rt = MakeBattleRuntime();
        auto& p = rt->prefs();
        p.SetInt("inv_bee", 1);
        p.SetInt("inv_bee_level", 20);
        for (const char* key : {"inv_cog", "inv_sword", "inv_bomb"}) {
            // The fixture does not unlock these partners. The locked row writes 0 to both of their
            // keys, so the weakest level is 0 and the limit is the lead itself.
            p.SetInt(key, c.partners > 0 ? 1 : 0);
            p.SetInt(std::string(key) + "_level", c.partners);
        }
        // The lead has to be set before the load, because the limit is applied when the battle
        // starts. Each row builds its own runtime and sets its own lead.
        rt->assets().Find<HeroSO>("hero", "Inventor")->cardLead = c.lead;
        Battle b = LoadBattle(*rt, Levels(1));
        testing_support::Step(*rt);
        EXPECT_EQ(rt->assets().Find<CardSO>("card", "inv_bee")->sessionLevel, c.fightsAt);
        // The partners are the weakest cards themselves, so the limit never lowers them; a locked
        // one stays at 0.
        EXPECT_EQ(rt->assets().Find<CardSO>("card", "inv_cog")->sessionLevel, c.partners);
        // This is asked for by key and must agree with the level stored on the card, or the
        // summary would show a level that the card does not fight at.
        EXPECT_EQ(b.rm.FightingLevel("Inventor", "inv_bee"), c.fightsAt) << "the level the hero's summary shows";
    }
}

}  // namespace
