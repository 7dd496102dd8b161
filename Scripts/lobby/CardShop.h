// SPDX-License-Identifier: MIT
#pragma once
// The lobby's shop of cards: the gold and gems bar, each hero's page of card widgets with their unlock and upgrade
// buttons, the prices (all from the lobby's data), the purchases, the card details a tap on a picture opens, and the
// badges that tell an upgrade is affordable.
#include <string>
#include <vector>

#include "Scripts/lobby/UICard.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class ReadContext;
class Text;
}  // namespace engine

namespace game {

class CardDetails;

class CardShop : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);
    /// Refuses shop data that loads but would sell wrong: a hero page without one card widget, or an unlock price
    /// list without one price, per card of its hero, and no upgrade price.
    void Check(engine::ReadContext& ctx) const;

    engine::Ref<engine::Text> coinsTxt;
    engine::Ref<engine::Text> gemsTxt;
    // Card widgets, position i showing the card at position i of the hero's `heroCards`, one widget per card.
    std::vector<engine::Ref<UICard>> inventorCards;
    std::vector<engine::Ref<UICard>> wizardCards;
    std::vector<engine::Ref<UICard>> samuraiCards;
    std::vector<int> inventorUnlockPrices;  // gold per card position
    std::vector<int> wizardUnlockPrices;
    std::vector<int> samuraiUnlockPrices;
    int upgradePriceBase = -1;  // gold per level of the card being upgraded; -1 until the data gives it
    std::vector<CardKeyList> cardPrefKeys;  // each hero's card keys in the lobby's order, made from the heroes
    engine::Ref<CardDetails> cardDetails;  // the panel a tap on a card's picture opens
    /// Badges that tell an upgrade is affordable: on the heroes tab, and on each hero's CARDS button (Inventor,
    /// Wizard, Samurai).
    engine::Ref<engine::GameObject> heroesTabBadge;
    std::vector<engine::Ref<engine::GameObject>> heroBadges;

    /// Makes the card keys from the heroes and shows each card widget's card.
    void Awake() override;
    /// Repairs the price lists, writes a fresh save's first cards and draws the currency bar.
    void Start() override;

    // Opening the lobby.
    /// Makes cardPrefKeys from the heroes and shows each hero card widget's card (picture, name, "Card_" + key).
    void ShowHeroCards();
    /// Repairs the three unlock price lists: exactly 4 entries, the first free, none negative.
    void EnsurePriceArrays();
    /// The first card of each hero unlocked at level 1 or more; other cards get explicit 0s only where nothing is
    /// stored.
    void EnsureDefaults_OnlyFirstUnlocked();

    // Gold.
    /// Gold in the store.
    int Coins() const;
    /// Stores the gold (at least 0), saves and refreshes the labels.
    void SetCoins(int value);
    /// Takes gold (nothing for 0 or less) and bumps the gold label.
    void Spend(int amount);
    /// Refreshes the gold and gems labels from the store, and the badges with them.
    void UpdateCurrencyBars();
    /// True when the gold buys one more level of an unlocked card of this hero now (a hero still locked has none).
    bool HasAffordableUpgrade(const std::string& hero) const;

    // Prices and rules.
    /// Unlock price of the card at a position of a hero's list; 999999 outside the list.
    int GetUnlockPrice(const std::string& hero, int index) const;
    /// Price of one upgrade from a level: max(1, upgradePriceBase) x max(1, level), held at INT_MAX (as shown).
    int GetUpgradePrice(int currentLevel) const;
    /// The same in 64 bits, unclamped: what the purchase checks against the gold.
    long long UpgradeCost(int currentLevel) const;
    /// The level a card of this hero is unlocked at: the level of the hero's best unlocked card (at least 1), so
    /// a new card never weakens the deck it joins.
    int JoinLevel(const std::string& hero) const;
    /// True when the card of this key has a maximum and the level has reached it: its button shows MAX and sells
    /// nothing.
    bool IsMaxedCard(const std::string& key, int level) const;
    /// True when a card of this hero at this level leads the hero's weakest card (0 while one is locked) by the
    /// hero's cardLead: a further level would not fight until the weakest card rises, so none is sold (the button
    /// says HELD).
    bool IsHeldCard(const std::string& hero, int level) const;

    // Purchases.
    /// Buys a locked card of a hero by position (no sound, no pulse on refusal).
    void UnlockCard(const std::string& hero, int index);
    /// Buys one level for an unlocked card of a hero by position (no sound, no pulse on refusal).
    void UpgradeCard(const std::string& hero, int index);
    /// Opens the details of the card at this position of the hero's page, at its saved level.
    void ShowCardDetails(const std::string& hero, int index);

    /// The price label of a card button: its "Text" child's label, else the first label below it; or null.
    static engine::Text* FindLabelOnButton(engine::GameObject* buttonObject);

private:
    /// Draws a hero's card widgets: lock, level, and a button that unlocks, upgrades, or says MAX or HELD.
    void DrawHeroCards(const std::string& hero);
    /// Shows each badge where an upgrade is affordable, hides the others.
    void UpdateBadges();
    /// The hero's weakest card (the first locked one, else the lowest), for the card details; empty without one.
    std::string WeakestCardKey(const std::string& hero) const;
    /// True when the amount is 0 or less or the gold covers it.
    bool HasEnough(long long amount) const;
    std::vector<engine::Ref<UICard>>* CardsOf(const std::string& hero);
    std::vector<int>* UnlockPricesOf(const std::string& hero);
    const std::vector<int>* UnlockPricesOf(const std::string& hero) const;
    /// The card button's actions, with what they remember from the page draw.
    void BuyUnlock(const std::string& hero, int index, int price, engine::Ref<engine::GameObject> button);
    void BuyUpgrade(const std::string& hero, int index, long long price, int level,
                    engine::Ref<engine::GameObject> button);
    /// The save key of card index of hero, or null for an unknown hero or an index outside its list.
    const std::string* CardKeyAt(const std::string& hero, int index) const;
    /// True when the coins cover price; else pulses button (when there is one), warns and returns false.
    bool CheckCoins(long long price, engine::GameObject* button);
    /// Pays price, opens the card at level 1, saves and shows the purchase.
    void CompleteUnlock(const std::string& hero, int index, const std::string& key, int price);
    /// Pays price, stores newLevel for the card, saves and shows the purchase.
    void CompleteUpgrade(const std::string& hero, int index, const std::string& key, int price, int newLevel);
    void FinishPurchase(const std::string& hero, int index, const char* label, int price);
    /// Dims (locked) or undims (usable) a card widget's images and labels, leaving its lock icon and button alone.
    static void ApplyCardUnlockedVisual(UICard* card, bool usable);
    /// Dims an unaffordable button through its canvas group (added if missing): alpha 1 or 0.45.
    static void SetButtonAffordabilityVisual(engine::GameObject* buttonObject, bool affordable);

    std::vector<std::string> _lockedHeroes;  // heroes whose button on the heroes page is locked
    engine::Subscription _pageShown, _currencyChanged, _heroLock;
};

}  // namespace game
