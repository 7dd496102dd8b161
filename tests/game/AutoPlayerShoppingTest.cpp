// SPDX-License-Identifier: MIT
// The built-in player's lobby side: before each battle it spends its gold on the cheapest card it can afford of
// the heroes it fielded, tapping through the heroes page as a player would, and never goes below 0 gold. And the
// whole climb: from a fresh save, shopping between battles, it wins every level in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "Scripts/AutoPlayer.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/lobby/CardShop.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"
#include "tests/game/LobbyFixture.h"

namespace {

using lobby_test::Lobby;

int CountLines(engine::Runtime& rt, const std::string& exact) {
    int n = 0;
    for (const auto& e : rt.log().Captured()) n += e.text == exact;
    return n;
}

/// The shopping cases below count in these prices, whatever the lobby's data asks today.
void PinPrices(game::CardShop& shop) {
    shop.upgradePriceBase = 100;
    shop.inventorUnlockPrices = shop.wizardUnlockPrices = shop.samuraiUnlockPrices = {0, 150, 250, 350};
}

/// A returning player: past the guided visit and the Samurai popup, so the lobby opens straight on the shop.
void PastTheTutorial(engine::Prefs& p) {
    p.SetInt("TutorialFinish", 1);
    p.SetInt("SamuraiOpenLevel", 1);
}

/// Runs the lobby under the player until the battle scene has loaded; returns the least gold seen on the way.
int PlayLobbyToBattle(Lobby& l, int maxFrames = 60 * 60) {
    int least = l.Gold();
    for (int i = 0; i < maxFrames && l.rt->activeScene()->name() == "Lobby"; ++i) {
        l.rt->Step();
        least = std::min(least, l.Gold());
    }
    EXPECT_EQ(l.rt->activeScene()->name(), "Game");
    return least;
}

TEST(AutoPlayerShopping, BuysTheCheapestAffordableCardsOfItsHeroesThroughThePageButtonsThenPlays) {
    struct Case {
        const char* name;
        int gold;
        int nextLevel;
        std::vector<const char*> fielded;  // decks of the last battle
        int goldAfter;
        std::map<std::string, int> levels;  // level keys read afterwards
        int upgrades, unlocks;              // purchases as the card buttons log them
    };
    const Case cases[] = {
        {"one short of the cheapest upgrade", 99, 2, {"Inventor"}, 99, {{"inv_bee", 1}}, 0, 0},
        // 100 bee to 2, 150 cog unlocked (it joins at the bee's level 2); then 200 for either is out of reach.
        {"the fielded hero only", 400, 2, {"Inventor"}, 150, {{"inv_bee", 2}, {"inv_cog", 2}, {"wiz_dagger", 1}}, 1, 1},
        // No battle fielded anyone: every open hero, the Samurai's page still locked.
        {"no battle yet", 200, 2, {}, 0, {{"inv_bee", 2}, {"wiz_dagger", 2}, {"sam_knife", 1}}, 2, 0},
        {"the Samurai once its page is open", 100, 8, {"Samurai"}, 0, {{"sam_knife", 2}, {"inv_bee", 1}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("gold", c.gold);
            p.SetInt("NextLevelIndex", c.nextLevel);
            PastTheTutorial(p);
            for (const char* hero : c.fielded) p.SetInt(std::string("Deck_") + hero + "_Active", 1);
        });
        PinPrices(l.shop());
        l.rt->log().ClearCaptured();
        auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::First));
        EXPECT_EQ(PlayLobbyToBattle(l), c.goldAfter) << "gold only goes down to what is left";
        EXPECT_EQ(l.Gold(), c.goldAfter);
        for (const auto& [key, level] : c.levels) EXPECT_EQ(l.prefs().GetInt(key + "_level", 0), level) << key;
        EXPECT_EQ(CountLines(*l.rt, "Dont Upgrade"), c.upgrades);
        EXPECT_EQ(CountLines(*l.rt, "Upgrade"), c.unlocks);
        EXPECT_EQ(player.purchaseTaps(), c.upgrades + c.unlocks);
    }
}

TEST(AutoPlayerShopping, TheSpreadPlayerBuysTheLowestCardOfEveryOpenHeroFirst) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 700);
        p.SetInt("NextLevelIndex", 2);
        PastTheTutorial(p);
        p.SetInt("Deck_Inventor_Active", 1);  // the Wizard's cards are bought too
    });
    PinPrices(l.shop());
    l.rt->log().ClearCaptured();
    auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::Spread));
    // The lowest card first, a locked one at the level it would join at, the cheaper of two alike: bee 100 and
    // dagger 100 (level 1), then at level 2 the cog 150 and the stone 150 (they join at 2), then the bee 200.
    EXPECT_EQ(PlayLobbyToBattle(l), 0);
    for (const auto& [key, level] : std::map<std::string, int>{{"inv_bee", 3},   {"inv_cog", 2},    {"wiz_stone", 2},
                                                               {"inv_sword", 0}, {"wiz_dagger", 2}, {"wiz_ring", 0},
                                                               {"sam_hammer", 0}})
        EXPECT_EQ(l.prefs().GetInt(key + "_level", 0), level) << key;
    EXPECT_EQ(player.purchaseTaps(), 5);
}

TEST(AutoPlayerShopping, TheRandomPlayerSpendsUntilNothingIsAffordableAndNeverBelowZero) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 1234);
        p.SetInt("NextLevelIndex", 3);
        PastTheTutorial(p);
        p.SetInt("Deck_Inventor_Active", 1);
        p.SetInt("Deck_Wizard_Active", 1);
    });
    l.rt->random().Seed(42);
    PinPrices(l.shop());
    auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::Random));
    EXPECT_GE(PlayLobbyToBattle(l, 120 * 60), 0);
    EXPECT_GE(player.purchaseTaps(), 5);
    const int left = l.Gold();
    EXPECT_LT(left, 1234 - 5 * 100);
    // Back in the lobby with what is left: nothing of its heroes is affordable any more.
    l.prefs().SetInt("Deck_Inventor_Active", 1);
    l.prefs().SetInt("Deck_Wizard_Active", 1);
    l.Enter();
    PinPrices(l.shop());
    EXPECT_EQ(l.Gold(), left);
    EXPECT_TRUE(game::AutoPlayer::AffordableCards(l.shop(), {"Inventor", "Wizard"}).empty());
}

TEST(AutoPlayerShopping, ACardButtonThatSellsNothingIsGivenUpAndTheBattleStillStarts) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("gold", 100);
        p.SetInt("NextLevelIndex", 2);
        PastTheTutorial(p);
        p.SetInt("Deck_Inventor_Active", 1);
    });
    PinPrices(l.shop());
    // Without its price label the bee's button takes taps but the page gives it no purchase.
    engine::GameObject* button = l.shop().inventorCards[0]->upgradeBtn.get();
    ASSERT_NE(button, nullptr);
    engine::Text* label = game::CardShop::FindLabelOnButton(button);
    ASSERT_NE(label, nullptr);
    l.rt->activeScene()->Destroy(label->gameObject());
    testing_support::Step(*l.rt);
    ASSERT_EQ(game::CardShop::FindLabelOnButton(button), nullptr);
    auto& player = l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::First));
    PlayLobbyToBattle(l);
    EXPECT_EQ(l.Gold(), 100);
    EXPECT_EQ(l.prefs().GetInt("inv_bee_level", 0), 1);
    EXPECT_EQ(player.purchaseTaps(), 2);
}

TEST(AutoPlayerShopping, AFreshSaveClimbsEveryLevelInTurnAndKeepsPlayingPastTheLast) {
    // Wins leave through the lobby, where the winnings are spent; the next battle is the next level. The climb is
    // held to the campaign's first levels, whose last two then repeat, stronger with each pass.
    Lobby l;
    l.rt->random().Seed(1);
    auto* campaign = l.rt->assets().Find<game::LevelSet>("levels", "campaign");
    ASSERT_NE(campaign, nullptr);
    const int levels = 6;
    ASSERT_GE(static_cast<int>(campaign->levels.size()), levels);
    campaign->levels.resize(levels);
    campaign->repeatLast = 2;
    l.rt->AddService(std::make_unique<game::AutoPlayer>(*l.rt, game::AutoPlayer::Policy::First)).shopAfterWin = true;
    std::vector<int> firstWins;          // level numbers in the order of their first win
    std::vector<int> playedAfterTheEnd;  // level numbers played once every level was won
    int least = 0;
    size_t read = 0;
    for (int frame = 0; frame < 150000 && playedAfterTheEnd.size() < 3; ++frame) {
        l.rt->Step();
        least = std::min(least, l.Gold());
        const auto& lines = l.rt->log().Captured();
        for (; read < lines.size(); ++read) {
            const std::string& t = lines[read].text;
            int level = 0;
            const bool won = std::sscanf(t.c_str(), "[AutoPlayer] Won level %d", &level) == 1;
            if (!won && std::sscanf(t.c_str(), "[AutoPlayer] Lost level %d", &level) != 1) continue;
            if (static_cast<int>(firstWins.size()) == levels) playedAfterTheEnd.push_back(level);
            else if (won && std::find(firstWins.begin(), firstWins.end(), level) == firstWins.end())
                firstWins.push_back(level);
        }
    }
    EXPECT_EQ(firstWins, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(playedAfterTheEnd.size(), 3u);
    EXPECT_EQ(playedAfterTheEnd[0], 5) << "past the last level the last two are played in turn";
    EXPECT_GE(l.prefs().GetInt("NextLevelIndex", 0), levels);
    EXPECT_GE(least, 0);
    EXPECT_GT(l.prefs().GetInt("inv_bee_level", 0), 2) << "the winnings went into cards";
    EXPECT_EQ(l.rt->log().Count(engine::LogLevel::Error), 0);
}

}  // namespace
