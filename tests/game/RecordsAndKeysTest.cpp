// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/battle/Wave.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/shared/CardKeys.h"
#include "engine/data/Loader.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

using namespace game;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// A copy of the real data folder with one file's JSON changed by edit.
std::string PatchedData(const std::string& file, const std::function<void(json&)>& edit) {
    // The whole folder is copied because the loader is then pointed at this directory alone, so
    // the files that are not edited must be there too. Overwriting existing entries lets the copy
    // succeed even if the target already holds some.
    std::string dir = testing_support::TempDir("data");
    fs::copy(DECKGUARD_DATA_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    json j;
    // The stream is a temporary, closed at the semicolon, so the same path can be reopened for
    // writing below. The writer is closed the same way, which flushes the JSON before the caller
    // loads the folder.
    std::ifstream(fs::path(dir) / file) >> j;
    edit(j);
    std::ofstream(fs::path(dir) / file) << j.dump(1);
    return dir;
}

TEST(Records, LoadedCardStartsFreshWhateverTheFileStored) {
    auto dir = PatchedData("cards.json", [](json& j) {
        j["wiz_ring"]["sessionLevel"] = 5;
        j["wiz_ring"]["baseDmg"] = 999;
    });
    auto rt = testing_support::MakeRuntime();
    engine::LoadGameData(*rt, dir);
    CardSO* c = rt->assets().Find<CardSO>("card", "wiz_ring");
    ASSERT_NE(c, nullptr);
    // A stored 5 must come out as 1. Damage is compared with the card's own default rather than a
    // literal, so rebalancing the data does not break the test.
    EXPECT_EQ(c->sessionLevel, 1);
    EXPECT_EQ(c->baseDmg, c->defaultBaseDmg);
    EXPECT_EQ(c->attackType, AttackType::Wizard_MagicBall);
    // Both fields are moved off their fresh values first, the level from 1 to 2 and the damage to
    // 3, so that ResetRuntime has something to undo.
    c->IncrementSessionLevel();
    c->baseDmg = 3;
    EXPECT_EQ(c->sessionLevel, 2);
    c->ResetRuntime();
    EXPECT_EQ(c->sessionLevel, 1);
    EXPECT_EQ(c->baseDmg, c->defaultBaseDmg);
}

TEST(Records, EnumerationsKeepTheirNumbers) {
    // The casts pin the numeric values. Reordering the enumerators, or inserting one ahead of
    // these without explicit numbers, would shift them and fail here.
    EXPECT_EQ(static_cast<int>(AttackType::Samurai_Shiruken_Spinning), 11);
    EXPECT_EQ(static_cast<int>(AttackType::Inventor_FireBomb), 4);
    EXPECT_EQ(static_cast<int>(OptionType::HealthUp), 3);
}

TEST(Records, GetArtworkPicksTheRecordOfItsType) {
    // The sprites are told apart by address, so they need no content. They are declared before the
    // records that point at them and outlive each option built in the loop.
    engine::Sprite cardArt, heroArt, over;
    CardSO card;
    card.artwork = &cardArt;
    HeroSO hero;
    hero.cardImg = &heroArt;
    struct Case {
        OptionType type;
        bool withCard, withHero, withOverride;
        const engine::Sprite* want;
    };
    // The rows with an override show that it wins both over a card and a hero that are present
    // (ReduceCooldown) and when there is no target at all (the last row). HealthUp shows an option
    // that is neither a hero nor a card upgrade taking the card's art.
    const Case cases[] = {
        {OptionType::NewHero, true, false, false, nullptr},   // a card does not stand in for a missing hero
        {OptionType::NewHero, false, true, false, &heroArt},
        {OptionType::UpgradeCard, false, true, false, nullptr},  // nor a hero for a missing card
        {OptionType::UpgradeCard, true, true, false, &cardArt},
        {OptionType::HealthUp, true, false, false, &cardArt},
        {OptionType::ReduceCooldown, true, true, true, &over},
        {OptionType::NewHero, false, false, true, &over},
    };
    for (const auto& c : cases) {
        // A new option for each row keeps the targets of the previous row from leaking in.
        // Pointers the row does not ask for stay at their defaults, which the nullptr rows rely
        // on.
        RoguelikeOption o;
        o.type = c.type;
        if (c.withCard) o.targetCard = &card;
        if (c.withHero) o.targetHero = &hero;
        if (c.withOverride) o.overrideArtwork = &over;
        EXPECT_EQ(o.GetArtwork(), c.want) << static_cast<int>(c.type);
    }
}

TEST(Records, WaveCountsAndRejectedLevels) {
    Wave empty;
    EXPECT_EQ(empty.DeclaredCount(), 0);
    auto rt = testing_support::MakeGameRuntime();
    auto* set = rt->assets().Find<LevelSet>("levels", "campaign");
    ASSERT_NE(set, nullptr);
    // This has to stop the test on failure, since the first level and its first wave are indexed
    // below.
    ASSERT_GE(set->levels.size(), 5u);
    for (auto& level : set->levels) EXPECT_GE(level.waves.size(), 2u);
    EXPECT_GT(set->levels[0].waves[0].DeclaredCount(), 0);

    // Each patched copy breaks a single rule, a count of -2 in one and an empty wave list in the
    // other, so the reported path can be compared exactly. Indices in the path start at zero:
    // levels/1 is the second level.
    auto negative = PatchedData("levels.json", [](json& j) { j["campaign"]["levels"][1]["waves"][0]["enemies"][0]["count"] = -2; });
    auto noWaves = PatchedData("levels.json", [](json& j) { j["campaign"]["levels"][2]["waves"] = json::array(); });
    for (auto& [dir, path] : {std::pair{negative, "/campaign/levels/1/waves/0/enemies/0/count"},
                              std::pair{noWaves, "/campaign/levels/2/waves"}}) {
        // A separate runtime for each folder keeps whatever was loaded before the exception out of
        // the next attempt.
        auto rt2 = testing_support::MakeRuntime();
        try {
            engine::LoadGameData(*rt2, dir);
            // Without this line a load that throws nothing would pass unnoticed. The failure is
            // not fatal, so the other folder is still tried.
            ADD_FAILURE() << "accepted " << path;
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.path, path);
            // The name is searched for as a substring because the data sits in a temporary folder,
            // and the reported file may carry that folder's path.
            EXPECT_NE(e.file.find("levels.json"), std::string::npos);
        }
    }
}

// Starts each test on its own runtime with a small lobby scene, since gtest builds a new fixture
// object and calls SetUp for every test. The tests call the defaults methods themselves, so they
// can first store values that those methods have to respect or repair.
class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        rt = testing_support::MakeGameRuntime();  // the heroes' cards are the data's
        testing_support::LoadFixtureScene(*rt, R"({"objects": [{"name": "lobby", "components": [
            {"type": "CardShop", "inventorUnlockPrices": [0, 0, 0, 0], "wizardUnlockPrices": [0, 0, 0, 0],
             "samuraiUnlockPrices": [0, 0, 0, 0], "upgradePriceBase": 0},
            {"type": "ArenaProgress", "matchesPerArena": [10]}]}]})");
        // These pointers are borrowed from the runtime and its scene. They stay usable only while
        // rt is alive and the scene is loaded.
        shop = rt->activeScene()->FindObjectOfType<CardShop>();
        progress = rt->activeScene()->FindObjectOfType<ArenaProgress>();
        prefs = &rt->prefs();
    }
    std::unique_ptr<engine::Runtime> rt;
    CardShop* shop = nullptr;
    ArenaProgress* progress = nullptr;
    engine::Prefs* prefs = nullptr;
};

TEST_F(FirstRun, FreshInstallWritesExactlyTheDefaults) {
    shop->EnsureDefaults_OnlyFirstUnlocked();
    progress->EnsureProgressDefaults();
    // Each hero's first card (data/heroes.json) unlocked at level 1, its others locked at 0.
    const auto table = HeroCards::LobbyTable(rt->assets());
    ASSERT_EQ(table.size(), 3u);
    for (const CardKeyList& hero : table)
        for (size_t i = 0; i < hero.keys.size(); ++i) {
            // The fallback of -1 separates a key that was never written from a stored 0. A locked
            // card must therefore have both its keys written: the second card of a hero has to
            // read 0 and 0, not -1.
            const std::string& k = hero.keys[i];
            EXPECT_EQ(prefs->GetInt(k, -1), i == 0 ? 1 : 0) << k;
            EXPECT_EQ(prefs->GetInt(k + "_level", -1), i == 0 ? 1 : 0) << k;
        }
    EXPECT_EQ(prefs->GetInt("Arena_Index", -1), 0);
    EXPECT_EQ(prefs->GetInt("Arena_Match_Index", -1), 0);
    // The 10 comes from matchesPerArena in the fixture scene.
    EXPECT_EQ(prefs->GetInt("battlesTotal", -1), 10);
    EXPECT_EQ(prefs->GetInt("battlesCompleted", -1), 0);
    // HasKey is used because absence is what matters here: a stored 0 would fail, although a read
    // with a fallback of 0 could not tell the two apart.
    EXPECT_FALSE(prefs->HasKey("gold"));
    EXPECT_FALSE(prefs->HasKey("NextLevelIndex"));
    EXPECT_FALSE(prefs->HasKey("gems"));
    EXPECT_EQ(prefs->PendingCount(), 0);  // saved
}

TEST_F(FirstRun, RepairsFirstCardsAndLeavesStoredValues) {
    // The stored values cover three situations: a hero's first card that is wrongly locked, levels
    // that are already set, and an unlocked card without a level.
    prefs->SetInt("wiz_dagger", 0);
    prefs->SetInt("wiz_dagger_level", 0);
    prefs->SetInt("inv_bee_level", 5);
    prefs->SetInt("wiz_ring", 1);  // unlocked, level never written
    prefs->SetInt("sam_hammer_level", 3);
    // The list is replaced before EnsureProgressDefaults reads it. With {7, 10} the total must
    // become 7, which rules out both the last entry and the sum of 17.
    progress->matchesPerArena = {7, 10};  // the first arena's matches are the battles to go
    shop->EnsureDefaults_OnlyFirstUnlocked();
    progress->EnsureProgressDefaults();
    EXPECT_EQ(prefs->GetInt("wiz_dagger"), 1);
    EXPECT_EQ(prefs->GetInt("wiz_dagger_level"), 1);
    EXPECT_EQ(prefs->GetInt("inv_bee_level"), 5);
    EXPECT_EQ(prefs->GetInt("wiz_ring"), 1);
    // The missing level is filled with 0 even though the card is unlocked, because wiz_ring is not
    // its hero's first card. A result of -1 would mean that the key was left unwritten.
    EXPECT_EQ(prefs->GetInt("wiz_ring_level", -1), 0);
    EXPECT_EQ(prefs->GetInt("sam_hammer_level"), 3);
    EXPECT_EQ(prefs->GetInt("battlesTotal"), 7);
}

TEST(CardKeys, SchemeAndClampedLevels) {
    auto rt = testing_support::MakeRuntime();
    auto& p = rt->prefs();
    EXPECT_EQ(CardKeys::UnlockKey("inv_cog"), "inv_cog");
    EXPECT_EQ(CardKeys::LevelKey("inv_cog"), "inv_cog_level");
    // Three outcomes can be told apart below: 0 when the level is clamped, -4 when it is stored as
    // given, and -1 when nothing is written.
    CardKeys::SetLevel(p, "inv_cog", -4);
    EXPECT_EQ(p.GetInt("inv_cog_level", -1), 0);
    CardKeys::SetUnlocked(p, "inv_cog", true);
    EXPECT_TRUE(CardKeys::IsUnlocked(p, "inv_cog"));
    // Writing the raw key works because the unlock key is the card key itself, as checked above.
    p.SetInt("inv_cog", 2);  // any value but 0 is unlocked
    EXPECT_TRUE(CardKeys::IsUnlocked(p, "inv_cog"));
    p.SetInt("inv_cog", 0);
    EXPECT_FALSE(CardKeys::IsUnlocked(p, "inv_cog"));
    EXPECT_EQ(CardKeys::GetLevel(p, "absent", 7), 7);
}

// A hero's cards are written once: the lobby keeps the hero's order, the deck sorts the same cards by key, and a
// hero missing from the data has no list.
TEST(CardKeys, TablesFollowTheHerosCardsAndTheDeckSortsThemByKey) {
    // The database is built by hand so that the expected lists do not depend on the shipped data.
    // Both kinds are declared before any record of them is added.
    engine::AssetDb db;
    db.DeclareKind<CardSO>("card");
    db.DeclareKind<HeroSO>("hero");
    CardSO* zap = db.Add("card", "zap", std::make_unique<CardSO>());
    CardSO* axe = db.Add("card", "axe", std::make_unique<CardSO>());
    CardSO* moo = db.Add("card", "moo", std::make_unique<CardSO>());
    auto hero = std::make_unique<HeroSO>();
    // The order zap, axe, moo is deliberately not alphabetical; with sorted names the lobby and
    // deck lists would look the same.
    hero->heroCards = {zap, axe, moo};
    db.Add("hero", "Wizard", std::move(hero));

    const auto lobby = HeroCards::LobbyTable(db);
    ASSERT_EQ(lobby.size(), 1u);
    EXPECT_EQ(*CardKeys::Find(lobby, "Wizard"), (std::vector<std::string>{"zap", "axe", "moo"}));
    // The deck table is a temporary that lives until the end of this statement, long enough for
    // the list found in it to be compared. Keep the table in a variable, as with lobby, if the
    // result is needed longer.
    EXPECT_EQ(*CardKeys::Find(HeroCards::DeckTable(db), "Wizard"), (std::vector<std::string>{"axe", "moo", "zap"}));
    EXPECT_EQ(CardKeys::Find(lobby, "Inventor"), nullptr);
    EXPECT_EQ(HeroCards::AllKeys(db), (std::vector<std::string>{"zap", "axe", "moo"}));
    EXPECT_EQ(HeroCards::KeyOf(db, axe), "axe");
    EXPECT_EQ(HeroCards::KeyOf(db, nullptr), "");
}

}  // namespace
