// SPDX-License-Identifier: MIT
// The lobby's first-run defaults and the heroes page: what each card shows, what it costs, and what a purchase
// writes, including the refusals when the gold is short.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/CardInfo.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/lobby/CardDetails.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/analytics/Analytics.h"
#include "engine/audio/AudioOut.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

namespace {

/// The key of a hero's card at a position of its list (data/heroes.json).
std::string KeyAt(const Lobby& l, const char* hero, size_t i) {
    const auto* keys = game::CardKeys::Find(l.shop().cardPrefKeys, hero);
    return keys && i < keys->size() ? (*keys)[i] : std::string();
}

/// What one card widget shows after the page was drawn.
struct CardView {
    bool lockShown;
    bool levelShown;
    std::string level;
    std::string price;
    bool interactable;
    float buttonAlpha;
};

/// The lobby's widget of one card (each hero page names its cards after them).
engine::GameObject& CardWidget(const Lobby& l, const std::string& key) {
    engine::GameObject* card = l.rt->activeScene()->FindObject("Card_" + key);
    EXPECT_NE(card, nullptr) << key;
    return *card;
}

CardView View(const Lobby& l, const std::string& key) {
    engine::GameObject& card = CardWidget(l, key);
    auto* ui = card.GetComponent<game::UICard>();
    engine::GameObject* btn = ui->upgradeBtn.get();
    auto* group = btn->GetComponent<engine::CanvasGroup>();
    return {ui->lockIcon->activeSelf(),
            ui->lvlTxt->gameObject().activeSelf(),
            ui->lvlTxt->text,
            game::CardShop::FindLabelOnButton(btn)->text,
            btn->GetComponent<engine::Button>()->interactable,
            group ? group->alpha : 1.f};
}

engine::GameObject& ButtonOf(const Lobby& l, const std::string& key) {
    return *CardWidget(l, key).GetComponent<game::UICard>()->upgradeBtn.get();
}

}  // namespace

TEST(LobbyDefaults, FreshStoreGetsExactlyTheFirstRunValues) {
    Lobby l;
    auto& p = l.prefs();
    // Each hero's first card unlocked at level 1, its others locked at 0.
    ASSERT_EQ(l.shop().cardPrefKeys.size(), 3u);
    for (const game::CardKeyList& hero : l.shop().cardPrefKeys)
        for (size_t i = 0; i < hero.keys.size(); ++i) {
            const std::string& k = hero.keys[i];
            EXPECT_EQ(p.GetInt(k, -1), i == 0 ? 1 : 0) << k;
            EXPECT_EQ(p.GetInt(k + "_level", -1), i == 0 ? 1 : 0) << k;
        }
    EXPECT_EQ(p.GetInt("Arena_Index", -1), 0);
    EXPECT_EQ(p.GetInt("Arena_Match_Index", -1), 0);
    EXPECT_EQ(p.GetInt("battlesTotal", -1), l.progress().matchesPerArena[0]);
    EXPECT_EQ(p.GetInt("battlesCompleted", -1), 0);
    for (const char* absent : {"gold", "NextLevelIndex", "gems", "TutorialStart"})
        EXPECT_FALSE(p.HasKey(absent)) << absent;
    EXPECT_EQ(p.PendingCount(), 0);  // everything written was saved

    auto* analytics = dynamic_cast<engine::MemoryAnalytics*>(&l.rt->analytics());
    ASSERT_EQ(analytics->Events().size(), 1u);
    EXPECT_EQ(analytics->Events()[0].name, "game_started");
    EXPECT_EQ(analytics->Events()[0].level, 0);

    EXPECT_EQ(l.Id("coinsTxt").GetComponent<engine::Text>()->text, "0");
    EXPECT_EQ(l.Id("arena0/areaTxt").GetComponent<engine::Text>()->text,
              "1/" + std::to_string(l.progress().matchesPerArena[0]));
    EXPECT_TRUE(l.Id("arena0").activeSelf());
    EXPECT_FALSE(l.Id("arena1").activeSelf());

    // Each hero page: the first card unlocked at level 1, the rest locked with their unlock prices.
    for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
        l.lobby().ShowHeroPage(hero);
        const auto* keys = game::CardKeys::Find(l.shop().cardPrefKeys, hero);
        for (int i = 0; i < 4; ++i) {
            const int price = i == 0 ? l.shop().GetUpgradePrice(1) : l.shop().GetUnlockPrice(hero, i);
            CardView v = View(l, (*keys)[i]);
            // The widget at position i shows the hero's card i of data/heroes.json: its picture and its name.
            const game::CardSO* card = l.rt->assets().Find<game::HeroSO>("hero", hero)->heroCards[i].get();
            const auto* widget = CardWidget(l, (*keys)[i]).GetComponent<game::UICard>();
            const auto& widgets = std::string(hero) == "Inventor" ? l.shop().inventorCards
                                  : std::string(hero) == "Wizard" ? l.shop().wizardCards
                                                                  : l.shop().samuraiCards;
            EXPECT_EQ(widget, widgets.at(static_cast<size_t>(i)).get()) << hero << i;
            EXPECT_EQ(widget->nameTxt->text, card->cardName) << hero << i;
            EXPECT_EQ(widget->detailsBtn->gameObject().GetComponent<engine::Image>()->sprite.get(),
                      card->artwork.get()) << hero << i;
            EXPECT_EQ(v.lockShown, i != 0) << hero << i;
            EXPECT_EQ(v.levelShown, i == 0) << hero << i;
            EXPECT_EQ(v.price, std::to_string(price)) << hero << i;  // the first card's button offers its upgrade
        }
        EXPECT_EQ(View(l, (*keys)[0]).level, "1");
    }
}

TEST(LobbyDefaults, StoredValuesAreRepairedOnlyWhereTheRulesSay) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("wiz_dagger", 0);        // a first card locked: unlocked again
        p.SetInt("wiz_dagger_level", 0);  // and raised to level 1
        p.SetInt("inv_bee_level", 5);     // a first card's level is kept
        p.SetInt("inv_cog", 1);           // a second card unlocked without a level: level 0
        p.SetInt("sam_arrow", 7);         // stored values of other cards are never changed
        p.SetInt("Arena_Index", 3);       // beyond the five arenas of the scene
        p.SetInt("battlesTotal", 4);
    });
    auto& p = l.prefs();
    EXPECT_EQ(p.GetInt("wiz_dagger", 0), 1);
    EXPECT_EQ(p.GetInt("wiz_dagger_level", 0), 1);
    EXPECT_EQ(p.GetInt("inv_bee_level", 0), 5);
    EXPECT_EQ(p.GetInt("inv_cog", 0), 1);
    EXPECT_EQ(p.GetInt("inv_cog_level", -1), 0);
    EXPECT_EQ(p.GetInt("sam_arrow", 0), 7);
    EXPECT_EQ(p.GetInt("Arena_Index", -1), 3);  // in range with five arenas
    EXPECT_EQ(p.GetInt("battlesTotal", 0), 4);
    EXPECT_TRUE(l.Id("arena3").activeSelf());

    // Unlock key 1 with level 0 shows locked with its unlock price; buying it charges that price and the card joins
    // at the level of the hero's best card (the bee's 5).
    p.SetInt("gold", 400);
    l.lobby().ShowHeroPage("Inventor");
    CardView v = View(l, "inv_cog");
    EXPECT_TRUE(v.lockShown);
    const int cogPrice = l.shop().GetUnlockPrice("Inventor", 1);
    EXPECT_EQ(v.price, std::to_string(cogPrice));
    ButtonOf(l, "inv_cog").GetComponent<engine::Button>()->Click();
    EXPECT_EQ(l.Gold(), 400 - cogPrice);
    EXPECT_EQ(p.GetInt("inv_cog_level", 0), 5);
}

TEST(LobbyDefaults, ArenaOutsideTheListReadsAndWritesZero) {
    for (int stored : {-1, 7}) {
        auto rt = testing_support::MakeGameRuntime(1);
        rt->prefs().SetInt("Arena_Index", stored);
        testing_support::LoadFixtureScene(
            *rt,
            R"({"objects": [{"name": "lobby", "components": [{"type": "ArenaProgress", "matchesPerArena": [3, 3, 3]}]}]})");
        EXPECT_EQ(rt->prefs().GetInt("Arena_Index", -5), 0) << stored;  // corrected when created
        EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Info, "ArenaIndex0"));
    }
}

TEST(LobbyCards, PricesAffordabilityAndTheUnlockPurchase) {
    // The cog's unlock is one coin out of reach; the bee's first upgrade, cheaper, is not.
    Lobby l;
    const int unlock = l.shop().GetUnlockPrice("Inventor", 1), upgrade = l.shop().GetUpgradePrice(1);
    ASSERT_LT(upgrade, unlock);
    l.shop().SetCoins(unlock - 1);
    l.Tap("tabHeroes");
    l.Tap("heroesBoard/heroBtnInventor");
    CardView cog = View(l, "inv_cog");
    EXPECT_EQ(cog.price, std::to_string(unlock));
    EXPECT_FALSE(cog.interactable);
    EXPECT_FLOAT_EQ(cog.buttonAlpha, 0.45f);
    EXPECT_TRUE(View(l, "inv_bee").interactable);
    EXPECT_FLOAT_EQ(View(l, "inv_bee").buttonAlpha, 1.f);

    // A tap on an unaffordable button does nothing at all.
    testing_support::Tap(*l.rt, ButtonOf(l, "inv_cog"));
    EXPECT_EQ(l.Gold(), unlock - 1);
    EXPECT_EQ(l.prefs().GetInt("inv_cog", 0), 0);

    l.shop().SetCoins(400);
    l.lobby().ShowHeroPage("Inventor");
    auto* out = dynamic_cast<engine::RecordingAudioOut*>(&l.rt->audio());
    const size_t before = out->Played().size();
    ASSERT_TRUE(testing_support::Tap(*l.rt, ButtonOf(l, "inv_cog")));
    EXPECT_EQ(l.Gold(), 400 - unlock);
    EXPECT_EQ(l.prefs().GetInt("inv_cog", 0), 1);
    EXPECT_EQ(l.prefs().GetInt("inv_cog_level", 0), 1);
    EXPECT_EQ(l.prefs().PendingCount(), 0);
    EXPECT_EQ(l.Messages(), std::vector<std::string>{"-" + std::to_string(unlock) + "  \u2022  Unlocked!"});
    EXPECT_EQ(l.Id("coinsTxt").GetComponent<engine::Text>()->text, std::to_string(400 - unlock));
    ASSERT_GT(out->Played().size(), before);
    EXPECT_NE(out->Played()[before].clipPath.find("upgrade.wav"), std::string::npos);
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Upgrade"));

    // The page is drawn again from the store: the card is now offered for its first upgrade.
    cog = View(l, "inv_cog");
    EXPECT_FALSE(cog.lockShown);
    EXPECT_EQ(cog.level, "1");
    EXPECT_EQ(cog.price, std::to_string(upgrade));
}

TEST(LobbyCards, UpgradeCostsBaseTimesLevel) {
    struct Case {
        int base, level, gold, price;
    };
    for (Case c : {Case{100, 3, 1000, 300}, Case{0, 3, 1000, 3}, Case{-20, 1, 50, 1}}) {
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("gold", c.gold);
            p.SetInt("wiz_dagger_level", c.level);
        });
        l.shop().upgradePriceBase = c.base;
        l.lobby().ShowHeroPage("Wizard");
        EXPECT_EQ(View(l, "wiz_dagger").price, std::to_string(c.price)) << c.base;
        ButtonOf(l, "wiz_dagger").GetComponent<engine::Button>()->Click();
        EXPECT_EQ(l.Gold(), c.gold - c.price) << c.base;
        EXPECT_EQ(l.prefs().GetInt("wiz_dagger_level", 0), c.level + 1) << c.base;
        EXPECT_EQ(View(l, "wiz_dagger").level, std::to_string(c.level + 1)) << c.base;
        EXPECT_EQ(l.Messages().back(), game::LobbyMessages::TransactionText("Level Up!", -c.price));
        EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "Dont Upgrade"));
    }
}

TEST(LobbyCards, RefusalsWriteNothing) {
    Lobby l([](engine::Prefs& p) { p.SetInt("gold", 500); });
    l.lobby().ShowHeroPage("Samurai");
    const std::string second = KeyAt(l, "Samurai", 1);
    engine::GameObject& hammer = ButtonOf(l, second);
    // The page was drawn with enough gold; the gold drops before the tap (spent elsewhere).
    l.prefs().SetInt("gold", 20);
    hammer.GetComponent<engine::Button>()->Click();
    EXPECT_EQ(l.Gold(), 20);
    EXPECT_EQ(l.prefs().GetInt(second, 0), 0);
    EXPECT_EQ(l.Messages(), std::vector<std::string>{"Not enough coins!"});
    auto* label = l.rt->activeScene()->FindObject("message")->GetComponentInChildren<engine::Text>(true);
    EXPECT_EQ(label->color, game::LobbyMessages::redWarn);
    EXPECT_FLOAT_EQ(hammer.localScale().x, 1.f);  // the pulse starts from 1
    l.Seconds(0.05f);
    EXPECT_GT(hammer.localScale().x, 1.f);
    l.Seconds(0.2f);
    EXPECT_FLOAT_EQ(hammer.localScale().x, 1.f);

    // By position: too little gold, an index off the list, an unknown hero's list, an already unlocked card.
    auto& lobby = l.shop();
    lobby.UnlockCard("Samurai", 3);   // its unlock price is out of reach
    lobby.UpgradeCard("Samurai", 0);  // and so is the upgrade
    lobby.UnlockCard("Samurai", 4);
    lobby.UnlockCard("Samurai", -1);
    lobby.UpgradeCard("Wizard", 1);  // locked: not upgraded
    lobby.UnlockCard("Samurai", 0);  // already unlocked (and free): not bought again
    EXPECT_EQ(l.Gold(), 20);
    EXPECT_EQ(l.prefs().GetInt(KeyAt(l, "Samurai", 3), 0), 0);
    EXPECT_EQ(l.prefs().GetInt(KeyAt(l, "Samurai", 0) + "_level", 0), 1);
    EXPECT_EQ(l.prefs().GetInt(KeyAt(l, "Wizard", 1) + "_level", 0), 0);
    EXPECT_EQ(l.Messages().size(), 3u);  // one per refusal for gold, none for the others

    // Out of range reads price at the unaffordable sentinel.
    EXPECT_EQ(lobby.GetUnlockPrice("Inventor", 4), 999999);
    EXPECT_EQ(lobby.GetUnlockPrice("Inventor", -1), 999999);
}

TEST(LobbyCards, FreeUnlocksAndRepairedPriceLists) {
    Lobby l;
    auto& lobby = l.shop();
    lobby.wizardUnlockPrices = {0, -5, 0, 40};
    lobby.inventorUnlockPrices = {10, 20, 30};
    lobby.samuraiUnlockPrices = {50, 60, 70, 80};
    lobby.EnsurePriceArrays();
    EXPECT_EQ(lobby.wizardUnlockPrices, (std::vector<int>{0, 0, 0, 40}));
    EXPECT_EQ(lobby.inventorUnlockPrices, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(lobby.samuraiUnlockPrices, (std::vector<int>{0, 60, 70, 80}));

    lobby.UnlockCard("Wizard", 1);  // free: no gold needed, nothing spent, the label alone
    EXPECT_EQ(l.prefs().GetInt("wiz_stone", 0), 1);
    EXPECT_EQ(l.prefs().GetInt("wiz_stone_level", 0), 1);
    EXPECT_EQ(l.Gold(), 0);
    EXPECT_EQ(l.Messages(), std::vector<std::string>{"Unlocked!"});
    EXPECT_EQ(l.lobby().ActivePage(), l.Id("pageWizard").GetComponent<engine::RectTransform>());
}

TEST(LobbyCards, SamuraiButtonOpensFromLevelIndexSeven) {
    for (int level : {6, 7}) {
        Lobby l([&](engine::Prefs& p) { p.SetInt("NextLevelIndex", level); });
        EXPECT_EQ(l.Id("heroesBoard/heroBtnSamurai").GetComponent<engine::Button>()->interactable, level == 7) << level;
        EXPECT_EQ(l.Id("heroesBoard/samuraiBG").activeSelf(), level != 7) << level;
    }
}

// The hero buttons sit on canvases of their own (the tour lifts the one it points at), so the Samurai's lock cover
// must be drawn above its button, not under it: the locked page shows "Unlocks at level 8", no CARDS over it.
TEST(LobbyCards, SamuraiLockCoverIsDrawnOverItsButton) {
    Lobby l;
    ASSERT_TRUE(l.Tap("tabHeroes"));
    engine::GameObject& button = l.Id("heroesBoard/heroBtnSamurai");
    engine::GameObject& cover = l.Id("heroesBoard/samuraiBG");
    ASSERT_TRUE(cover.activeInHierarchy());
    engine::UiSystem::Hit hit = l.rt->ui().Raycast(testing_support::ScreenCenterOf(*l.rt, button));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.object, &cover) << hit.object->name();
}

namespace {

// One upgrade of the first Inventor card at the edge of the int range.
struct EdgeCase {
    int base;  // upgradePriceBase
    int level;
    int gold;
    const char* price;  // what the button shows
    bool affordable;
    int levelAfter;  // after a tap on the button, whatever it shows
    int goldAfter;
    const char* message;
};

const EdgeCase kEdgeCases[] = {
    {100, 3, 300, "300", true, 4, 0, "-300  \u2022  Level Up!"},
    {100, 21474836, INT_MAX, "2147483600", true, 21474837, 47, "-2147483600  \u2022  Level Up!"},
    // 100 x 21474837 is past INT_MAX: shown as INT_MAX, and even INT_MAX gold cannot pay it.
    {100, 21474837, INT_MAX, "2147483647", false, 21474837, INT_MAX, "Not enough coins!"},
    {100, INT_MAX - 1, 0, "2147483647", false, INT_MAX - 1, 0, "Not enough coins!"},
    {100, INT_MAX, INT_MAX, "2147483647", false, INT_MAX, INT_MAX, "Not enough coins!"},
    // A price of exactly INT_MAX can be paid; the level then stops at the top and cannot be bought again.
    {1, INT_MAX - 1, INT_MAX, "2147483646", true, INT_MAX, 1, "-2147483646  \u2022  Level Up!"},
    {1, INT_MAX, INT_MAX, "2147483647", false, INT_MAX, INT_MAX, "Not enough coins!"},
};

}  // namespace

TEST(LobbyCardPrices, AtTheEdgeOfTheIntRangePricesStayPositiveAndLevelsNeverDrop) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(std::to_string(c.base) + " x level " + std::to_string(c.level) + " with " +
                     std::to_string(c.gold) + " gold");
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("inv_bee_level", c.level);
            p.SetInt("gold", c.gold);
        });
        l.shop().upgradePriceBase = c.base;
        // The price arithmetic alone: a card whose damage never grows never reaches a maximum, and no lead holds
        // it beside its locked partners.
        l.rt->assets().Find<game::CardSO>("card", "inv_bee")->damageGrowth = 0;
        l.rt->assets().Find<game::HeroSO>("hero", "Inventor")->cardLead = 0;
        l.lobby().ShowHeroPage("Inventor");
        CardView v = View(l, "inv_bee");
        EXPECT_FALSE(v.lockShown);
        EXPECT_EQ(v.level, std::to_string(c.level));
        EXPECT_EQ(v.price, c.price);
        EXPECT_EQ(v.interactable, c.affordable);
        EXPECT_EQ(l.shop().GetUpgradePrice(c.level), std::stoi(c.price));

        ButtonOf(l, "inv_bee").GetComponent<engine::Button>()->Click();  // also when the button is dimmed
        EXPECT_EQ(l.prefs().GetInt("inv_bee_level"), c.levelAfter);
        EXPECT_EQ(l.Gold(), c.goldAfter);
        ASSERT_FALSE(l.Messages().empty());
        EXPECT_EQ(l.Messages().back(), c.message);
        EXPECT_FALSE(View(l, "inv_bee").lockShown);

        // The purchase entered by position follows the same rule.
        l.prefs().SetInt("gold", c.gold);
        l.prefs().SetInt("inv_bee_level", c.level);
        l.shop().UpgradeCard("Inventor", 0);
        EXPECT_EQ(l.prefs().GetInt("inv_bee_level"), c.levelAfter);
        EXPECT_EQ(l.Gold(), c.goldAfter);
    }
}

TEST(LobbyCardLead, ACardLeadingItsDeckByTheLeadSellsNothingUntilTheWeakestRises) {
    // The Inventor's lead is 10: the drone at 10 beside a locked cog is held; unlocking the cog (it joins at 10)
    // and raising the bomb and the blade past 0 lift the hold to 10 above the weakest of them.
    struct Case {
        const char* name;
        int bee, bomb, sword;  // 0: locked; the cog stays locked unless unlockCog
        bool unlockCog;
        bool held;
    };
    const Case cases[] = {
        {"one level below the lead", 9, 0, 0, false, false},
        {"at the lead, a partner locked", 10, 3, 3, false, true},
        {"every partner unlocked", 10, 3, 3, true, false},
        {"ten above the weakest", 13, 3, 14, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lobby l([&](engine::Prefs& p) {
            p.SetInt("gold", 100000);
            p.SetInt("inv_bee_level", c.bee);
            p.SetInt("inv_bomb", c.bomb > 0 ? 1 : 0);
            p.SetInt("inv_bomb_level", c.bomb);
            p.SetInt("inv_sword", c.sword > 0 ? 1 : 0);
            p.SetInt("inv_sword_level", c.sword);
        });
        if (c.unlockCog) l.shop().UnlockCard("Inventor", 1);
        EXPECT_EQ(l.shop().IsHeldCard("Inventor", c.bee), c.held);
        l.lobby().ShowHeroPage("Inventor");
        CardView v = View(l, "inv_bee");
        EXPECT_EQ(v.price == game::CardInfo::HeldText, c.held) << v.price;
        EXPECT_EQ(v.interactable, !c.held);
        ASSERT_NE(ButtonOf(l, "inv_bee").FindChild("Coin"), nullptr);
        EXPECT_EQ(ButtonOf(l, "inv_bee").FindChild("Coin")->activeSelf(), !c.held) << "HELD is no price: no coin";

        const int gold = l.Gold();
        ButtonOf(l, "inv_bee").GetComponent<engine::Button>()->Click();
        EXPECT_EQ(l.prefs().GetInt("inv_bee_level"), c.held ? c.bee : c.bee + 1);
        if (c.held) {
            l.shop().UpgradeCard("Inventor", 0);
            EXPECT_EQ(l.prefs().GetInt("inv_bee_level"), c.bee) << "held: neither way buys";
            EXPECT_EQ(l.Gold(), gold);

            // The details tell what the card fights at and what lifts the hold.
            ASSERT_TRUE(l.Tap("tabHeroes"));
            ASSERT_TRUE(l.Tap("heroesBoard/heroBtnInventor"));
            l.Seconds(0.5f);
            ASSERT_TRUE(l.Tap("pageInventor/card0/art"));
            auto* details = l.rt->activeScene()->FindObjectOfType<game::CardDetails>(true);
            ASSERT_TRUE(details->IsShowing());
            EXPECT_EQ(details->nextVolleyTxt->text.rfind("Held by its deck: ", 0), 0u) << details->nextVolleyTxt->text;
            EXPECT_EQ(details->priceTxt->text, game::CardInfo::HeldText);
        }
    }
}
