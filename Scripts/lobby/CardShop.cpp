// SPDX-License-Identifier: MIT
#include "Scripts/lobby/CardShop.h"

#include <algorithm>
#include <climits>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/lobby/CardDetails.h"
#include "Scripts/lobby/LobbyEvents.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
// Sells card unlocks and upgrades for gold, with gold, unlocks and levels kept in the prefs. Awake
// builds the table of card keys per hero that the lookups by hero and index go through, and Start
// writes the first-run cards from it, so Awake has to come first. A purchase checks the gold,
// spends it, stores the card's new state, saves, and then raises HeroPageAsked and shows the
// celebration. Gold spent here goes through SetCoins, which also redraws the currency texts and
// the badges that tell of an affordable upgrade.
constexpr int kUnaffordablePrice = 999999;  // the price of a card outside its price list

// Any name other than the first two counts as position 2, so CardsOf and UnlockPricesOf return a
// list for every name and never null.
int HeroPosition(const std::string& hero) {
    if (hero == "Inventor") return 0;
    if (hero == "Wizard") return 1;
    return 2;
}
}  // namespace

void CardShop::Describe(engine::FieldTable& t) {
    t.Add("coinsTxt", &CardShop::coinsTxt);
    t.Add("gemsTxt", &CardShop::gemsTxt);
    t.Add("inventorCards", &CardShop::inventorCards);
    t.Add("wizardCards", &CardShop::wizardCards);
    t.Add("samuraiCards", &CardShop::samuraiCards);
    t.Add("inventorUnlockPrices", &CardShop::inventorUnlockPrices).AtLeast(0);
    t.Add("wizardUnlockPrices", &CardShop::wizardUnlockPrices).AtLeast(0);
    t.Add("samuraiUnlockPrices", &CardShop::samuraiUnlockPrices).AtLeast(0);
    t.Add("upgradePriceBase", &CardShop::upgradePriceBase).AtLeast(0);
    t.Add("cardDetails", &CardShop::cardDetails);
    t.Add("heroesTabBadge", &CardShop::heroesTabBadge);
    t.Add("heroBadges", &CardShop::heroBadges);
}

// Compares each hero's price and widget lists with the cards in the hero's record and reports each
// mismatch under the name of the field at fault.
void CardShop::Check(engine::ReadContext& ctx) const {
    // A hero's cards are listed once, with the hero (data/heroes.json); the lobby has a widget and a price for each.
    struct HeroLists {
        const char* hero;
        // Field names as registered in Describe, passed to FailAt so that the error points at the
        // right list.
        const char* prices;
        const std::vector<int>* priceList;
        const char* widgets;
        size_t widgetCount;
    };
    const HeroLists lists[] = {
        {"Inventor", "inventorUnlockPrices", &inventorUnlockPrices, "inventorCards", inventorCards.size()},
        {"Wizard", "wizardUnlockPrices", &wizardUnlockPrices, "wizardCards", wizardCards.size()},
        {"Samurai", "samuraiUnlockPrices", &samuraiUnlockPrices, "samuraiCards", samuraiCards.size()}};
    for (const HeroLists& l : lists) {
        const HeroSO* hero = ctx.Assets().Find<HeroSO>("hero", l.hero);
        // Without a hero record four cards are assumed for the prices, and the widget count is not
        // judged at all.
        const size_t cards = hero ? hero->heroCards.size() : 4;
        const std::string held = std::to_string(cards) + " card" + (cards == 1 ? "" : "s") + " of the " + l.hero +
                                 " (data/heroes.json)";
        if (l.priceList->size() != cards)
            ctx.FailAt(l.prices, std::to_string(cards) + " unlock prices, one per card of the hero (the first is free: " +
                                     held + "), not " + std::to_string(l.priceList->size()));
        // An empty widget list passes, but a partly filled one does not: with four cards, 0 or 4
        // widgets are accepted and 3 are refused.
        if (hero && l.widgetCount != 0 && l.widgetCount != cards)
            ctx.FailAt(l.widgets, "one card widget per card of the hero (" + held + "), not " +
                                      std::to_string(l.widgetCount));
    }
    // Zero is accepted here, though UpgradeCost then reckons with a base of 1.
    if (upgradePriceBase < 0) ctx.FailAt("upgradePriceBase", "the gold per level of an upgrade, 0 or more (missing)");
}

// The key table is filled before the subscriptions are made, because their handlers lead to
// UpdateBadges, which looks the heroes' keys up in it.
void CardShop::Awake() {
    ShowHeroCards();
    _pageShown = runtime().ClassEvent<LobbyEvents::PageShown>().Subscribe(
        [this](LobbyPage page, const std::string& hero, engine::RectTransform*) {
            if (page == LobbyPage::Hero) DrawHeroCards(hero);
        });
    _currencyChanged = runtime().ClassEvent<LobbyEvents::CurrencyChanged>().Subscribe([this] { UpdateCurrencyBars(); });
    _heroLock = runtime().ClassEvent<LobbyEvents::HeroLockChanged>().Subscribe([this](const std::string& hero, bool locked) {
        // Taking the name out before adding it again keeps one entry per hero, however often the
        // same lock is announced.
        std::erase(_lockedHeroes, hero);
        if (locked) _lockedHeroes.push_back(hero);
        UpdateBadges();
    });
}

// ---- Opening the lobby -----------------------------------------------------------------------------------------

void CardShop::ShowHeroCards() {
    const engine::AssetDb& assets = runtime().assets();
    cardPrefKeys = HeroCards::LobbyTable(assets);
    for (const CardKeyList& list : cardPrefKeys) {
        const HeroSO* hero = assets.Find<HeroSO>("hero", list.hero);
        std::vector<Ref<UICard>>* widgets = CardsOf(list.hero);
        if (!hero || !widgets) continue;
        // Widgets, cards and keys are matched by index, so the three lists must share one order.
        // The loop ends with the shortest: 4 widgets, 4 cards and 3 keys show three cards.
        for (size_t i = 0; i < widgets->size() && i < hero->heroCards.size() && i < list.keys.size(); ++i)
            if (UICard* widget = (*widgets)[i].get(); widget && hero->heroCards[i])
                widget->ShowCard(*hero->heroCards[i], list.keys[i]);
    }
}

// The first-run cards are written before the bars are drawn, since the badges read the unlocks and
// levels from the prefs.
void CardShop::Start() {
    EnsurePriceArrays();
    EnsureDefaults_OnlyFirstUnlocked();
    UpdateCurrencyBars();
}

void CardShop::EnsureDefaults_OnlyFirstUnlocked() {
    auto& p = runtime().prefs();
    CardKeys::EnsureFirstRunCards(p, cardPrefKeys);
    p.Save();
}

int CardShop::Coins() const { return runtime().prefs().GetInt(PrefGold, 0); }

// A negative value is stored as 0. The redraw is called directly, without raising CurrencyChanged.
void CardShop::SetCoins(int value) {
    runtime().prefs().SetInt(PrefGold, std::max(0, value));
    runtime().prefs().Save();
    UpdateCurrencyBars();
}

// A price of zero or less is always covered, so a free card can be taken with no gold. The
// comparison runs in 64 bits, which lets an upgrade price beyond the int range be refused
// correctly.
bool CardShop::HasEnough(long long amount) const { return amount <= 0 || Coins() >= amount; }

// The badges are refreshed along with the texts because they depend on the gold held.
void CardShop::UpdateCurrencyBars() {
    if (engine::Text* t = coinsTxt.get()) t->text = std::to_string(Coins());
    if (engine::Text* t = gemsTxt.get()) t->text = std::to_string(runtime().prefs().GetInt(PrefGems, 0));
    UpdateBadges();
}

// True when at least one unlocked card of an unlocked hero can be raised with the gold at hand.
// With a base of 100, a level 3 card costs 300, so 300 gold is enough and 299 is not. Cards still
// to be unlocked do not count, even when their price is covered.
bool CardShop::HasAffordableUpgrade(const std::string& hero) const {
    if (std::find(_lockedHeroes.begin(), _lockedHeroes.end(), hero) != _lockedHeroes.end()) return false;
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!keys) return false;
    const engine::Prefs& p = runtime().prefs();
    const long long gold = Coins();
    for (const std::string& key : *keys) {
        const int level = CardKeys::GetLevel(p, key, 0);
        // Skips the cards BuyUpgrade would refuse, so that a badge never points to a maxed or held
        // card.
        if (!CardKeys::IsUnlocked(p, key) || level <= 0 || IsMaxedCard(key, level) || IsHeldCard(hero, level)) continue;
        if (UpgradeCost(level) <= gold) return true;
    }
    return false;
}

void CardShop::UpdateBadges() {
    // The order must match heroBadges, which is read by the same index.
    static const char* const kHeroes[] = {"Inventor", "Wizard", "Samurai"};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const bool on = HasAffordableUpgrade(kHeroes[i]);
        any = any || on;
        // A missing hero badge does not stop the count, so the tab's badge still covers all three
        // heroes. SetActive is called only on a real change.
        if (i < static_cast<int>(heroBadges.size()))
            if (GameObject* b = heroBadges[i].get(); b && b->activeSelf() != on) b->SetActive(on);
    }
    if (GameObject* b = heroesTabBadge.get(); b && b->activeSelf() != any) b->SetActive(any);
}

// Does not check the balance itself: callers go through CheckCoins first, as SetCoins would
// otherwise just stop at 0. A free purchase returns at once, without a save or a bump.
void CardShop::Spend(int amount) {
    if (amount <= 0) return;
    SetCoins(Coins() - amount);
    if (engine::Text* t = coinsTxt.get())
        if (LobbyMessages* m = LobbyMessages::In(scene())) m->Bump(t->gameObject(), 1.12f, 0.1f);
}

std::vector<Ref<UICard>>* CardShop::CardsOf(const std::string& hero) {
    switch (HeroPosition(hero)) {
        case 0:
            return &inventorCards;
        case 1:
            return &wizardCards;
        default:
            return &samuraiCards;
    }
}

std::vector<int>* CardShop::UnlockPricesOf(const std::string& hero) {
    switch (HeroPosition(hero)) {
        case 0:
            return &inventorUnlockPrices;
        case 1:
            return &wizardUnlockPrices;
        default:
            return &samuraiUnlockPrices;
    }
}

const std::vector<int>* CardShop::UnlockPricesOf(const std::string& hero) const {
    // The cast is sound because the other overload only picks the address of a member and changes
    // nothing.
    return const_cast<CardShop*>(this)->UnlockPricesOf(hero);
}

// Brings each list to four prices of zero or more with the first one free: {50, 300, -5, 800}
// becomes {0, 300, 0, 800}.
void CardShop::EnsurePriceArrays() {
    for (auto* list : {&inventorUnlockPrices, &wizardUnlockPrices, &samuraiUnlockPrices}) {
        // Data with another length is refused at start-up; only a lobby put together in code gets here.
        if (list->size() != 4) {
            runtime().log().Error("[LobbyManager] An unlock price list of " + std::to_string(list->size()) +
                                  " entries instead of 4: every card of that hero is free");
            *list = {0, 0, 0, 0};
        }
        (*list)[0] = 0;
        for (int& p : *list) p = std::max(0, p);
    }
}

// An index outside the list gives the fixed high price instead of an error, so callers always have
// a number to show or compare.
int CardShop::GetUnlockPrice(const std::string& hero, int index) const {
    const std::vector<int>* list = UnlockPricesOf(hero);
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return kUnaffordablePrice;
    return (*list)[index];
}

// The int form of UpgradeCost, for callers that cannot take the wider type; a price too large for
// an int is clamped.
int CardShop::GetUpgradePrice(int currentLevel) const { return engine::ClampToInt(UpgradeCost(currentLevel)); }

// Price of going from currentLevel to the next: base 100 at level 7 costs 700. Base and level each
// count as at least 1, so an upgrade is never free. The product is taken in 64 bits, as base 100
// at level 30000000 already passes the int range.
long long CardShop::UpgradeCost(int currentLevel) const {
    // A card at the top level has nothing left to buy: its price is past any gold a player can hold.
    if (currentLevel == INT_MAX) return static_cast<long long>(INT_MAX) + 1;
    return static_cast<long long>(std::max(1, upgradePriceBase)) * std::max(1, currentLevel);
}

// Gathers what the panel needs from the prefs and the hero's record, then hands it to
// CardDetails::Show. An index without a key is ignored, while a key without a card record is
// logged.
void CardShop::ShowCardDetails(const std::string& hero, int index) {
    CardDetails* details = cardDetails.get();
    const std::string* key = CardKeyAt(hero, index);
    if (!details || !key) return;
    const CardSO* card = runtime().assets().Find<CardSO>("card", *key);
    if (!card) {
        runtime().log().Error("[LobbyManager] No card record for the key " + *key);
        return;
    }
    auto& p = runtime().prefs();
    const int level = p.GetInt(CardKeys::LevelKey(*key), 0);
    // Both the unlock flag and a positive level are needed. A card that has a stored level but is
    // locked is shown as locked, with its unlock price.
    const bool usable = level > 0 && CardKeys::IsUnlocked(p, *key);
    int heldAt = 0;
    std::string heldBy;
    if (usable) {
        const HeroSO* heroSO = runtime().assets().Find<HeroSO>("hero", hero);
        const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
        if (heroSO && keys && IsHeldCard(hero, level)) {
            // Asks for the level the card fights at now, whereas IsHeldCard asked about the level
            // after it.
            heldAt = heroSO->FightingLevel(level, CardKeys::WeakestLevel(p, *keys));
            const std::string weakest = WeakestCardKey(hero);
            const CardSO* by = weakest.empty() ? nullptr : runtime().assets().Find<CardSO>("card", weakest);
            heldBy = by ? by->cardName : weakest;
            // The hint names the step that lifts the hold: a weakest card still locked has to be
            // unlocked, any other has to be raised.
            if (!weakest.empty() && !CardKeys::IsUnlocked(p, weakest)) heldBy = "unlock " + heldBy;
            else heldBy = "raise " + heldBy;
        }
    }
    details->Show(*card, usable ? level : 0, usable ? UpgradeCost(level) : GetUnlockPrice(hero, index),
                  JoinLevel(hero), heldAt, heldBy);
}

// The sound plays before the gold is checked, so a refused tap is heard too. The price comes from
// the caller, while UnlockCard looks it up itself.
void CardShop::BuyUnlock(const std::string& hero, int index, int price, Ref<GameObject> button) {
    SoundManager::PlayThrough(runtime(), SoundType::Upgrade);
    runtime().log().Info("Upgrade");
    if (!CheckCoins(price, button.get())) return;
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    CompleteUnlock(hero, index, *key, price);
}

void CardShop::BuyUpgrade(const std::string& hero, int index, long long price, int level,
                              Ref<GameObject> button) {
    SoundManager::PlayThrough(runtime(), SoundType::Upgrade);
    runtime().log().Info("Dont Upgrade");
    const std::string* key = CardKeyAt(hero, index);
    // A maxed or held card ends here without a message, before the gold check could blame a lack
    // of coins.
    if (key && (IsMaxedCard(*key, level) || IsHeldCard(hero, level))) return;
    if (!CheckCoins(price, button.get())) return;
    if (!key) return;
    // Only a price the gold covers gets here, so it fits an int.
    CompleteUpgrade(hero, index, *key, static_cast<int>(price), std::max(0, engine::SaturatingAdd(level, 1)));
}

// The highest level among the hero's unlocked cards, and at least 1. Unlocked cards at 3 and 5
// beside a locked one stored at 8 give 5.
int CardShop::JoinLevel(const std::string& hero) const {
    int best = 1;
    if (const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero)) {
        const auto& p = runtime().prefs();
        for (const std::string& key : *keys)
            if (CardKeys::IsUnlocked(p, key)) best = std::max(best, CardKeys::GetLevel(p, key, 0));
    }
    return best;
}

// A card is held when one more level would not make it fight any higher. At level 5 it is held if
// level 6 would still fight at 5, and free if it would fight at 6. A hero whose cardLead is zero
// or less holds no card.
bool CardShop::IsHeldCard(const std::string& hero, int level) const {
    const HeroSO* heroSO = runtime().assets().Find<HeroSO>("hero", hero);
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!heroSO || !keys || heroSO->cardLead <= 0) return false;
    return heroSO->FightingLevel(engine::SaturatingAdd(level, 1), CardKeys::WeakestLevel(runtime().prefs(), *keys)) <=
           level;
}

// The key of the hero's lowest card, or an empty string when the hero has no keys. A locked card
// counts as 0 and an unlocked one as at least 1, so a locked card always comes out weakest. Ties
// go to the earlier key: levels 4, 2, 2 give the second card.
std::string CardShop::WeakestCardKey(const std::string& hero) const {
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!keys) return {};
    const auto& p = runtime().prefs();
    std::string weakest;
    int lowest = INT_MAX;
    for (const std::string& key : *keys) {
        const int level = CardKeys::IsUnlocked(p, key) ? std::max(1, CardKeys::GetLevel(p, key, 1)) : 0;
        if (level < lowest) {
            lowest = level;
            weakest = key;
        }
    }
    return weakest;
}

// A key without a card record counts as not maxed.
bool CardShop::IsMaxedCard(const std::string& key, int level) const {
    const CardSO* card = runtime().assets().Find<CardSO>("card", key);
    return card && card->IsMaxed(level);
}

// The pointer leads into cardPrefKeys and is valid only until that table is rebuilt; null means an
// unknown hero or an index out of range.
const std::string* CardShop::CardKeyAt(const std::string& hero, int index) const {
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!keys || index < 0 || index >= static_cast<int>(keys->size())) return nullptr;
    return &(*keys)[static_cast<size_t>(index)];
}

// Tells the player about a shortage as well as testing for it. Without a LobbyMessages in the
// scene the answer is the same, only silent. UnlockCard and UpgradeCard have no button and pass
// null.
bool CardShop::CheckCoins(long long price, GameObject* button) {
    if (HasEnough(price)) return true;
    if (LobbyMessages* m = LobbyMessages::In(scene())) {
        m->Pulse(button);
        m->ShowMessage("Not enough coins!", LobbyMessages::redWarn);
    }
    return false;
}

// Expects the price to have been checked. JoinLevel is read before the card is marked unlocked, so
// the card's own stored level does not count toward the hero's best. With a best of 6 and a
// maxLevel of 5 the card joins at 5, but a stored level of 7 would stay 7.
void CardShop::CompleteUnlock(const std::string& hero, int index, const std::string& key, int price) {
    // A new card joins at the level of the hero's best card, so unlocking it never weakens the deck it joins.
    int joinLevel = JoinLevel(hero);
    if (const CardSO* card = runtime().assets().Find<CardSO>("card", key); card && card->maxLevel > 0)
        joinLevel = std::min(joinLevel, card->maxLevel);  // never above the card's own maximum
    Spend(price);
    CardKeys::SetUnlocked(runtime().prefs(), key, true);
    // A level already stored (a card locked again by hand, say) is kept: an unlock never lowers it.
    CardKeys::SetLevel(runtime().prefs(), key, std::max(joinLevel, CardKeys::GetLevel(runtime().prefs(), key, 0)));
    // Needed although SetCoins saves too: that save came before the unlock and level were written,
    // and a free card skips it.
    runtime().prefs().Save();
    FinishPurchase(hero, index, "Unlocked!", price);
}

// Stores newLevel as given; the maxed, held and gold checks are left to BuyUpgrade and
// UpgradeCard.
void CardShop::CompleteUpgrade(const std::string& hero, int index, const std::string& key, int price,
                                   int newLevel) {
    Spend(price);
    CardKeys::SetLevel(runtime().prefs(), key, newLevel);
    runtime().prefs().Save();
    FinishPurchase(hero, index, "Level Up!", price);
}

// The page event is raised before LobbyMessages is looked up, so it goes out even in a scene
// without one. The price is negated for display: 300 is shown as a change of -300.
void CardShop::FinishPurchase(const std::string& hero, int index, const char* label, int price) {
    runtime().ClassEvent<LobbyEvents::HeroPageAsked>().Invoke(hero);
    // A widget array shorter than the key list leaves that card without a widget to bump.
    std::vector<Ref<UICard>>* cards = CardsOf(hero);
    LobbyMessages* m = LobbyMessages::In(scene());
    if (!m) return;
    if (cards && index >= 0 && index < static_cast<int>(cards->size())) m->Celebrate((*cards)[index].get());
    m->ShowTransaction(label, -price, LobbyMessages::greenOK);
}

// Unlocks by hero and index alone, at the listed price and without a sound. A card already
// unlocked is left as it is, so a second call costs nothing.
void CardShop::UnlockCard(const std::string& hero, int index) {
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    if (CardKeys::IsUnlocked(runtime().prefs(), *key)) return;
    const int price = GetUnlockPrice(hero, index);
    if (!CheckCoins(price, nullptr)) return;
    CompleteUnlock(hero, index, *key, price);
}

void CardShop::UpgradeCard(const std::string& hero, int index) {
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    if (!CardKeys::IsUnlocked(runtime().prefs(), *key)) return;
    // An unlocked card with no stored level counts as level 1. The clamps below treat a stored 0
    // the same way: with base 100 it pays 100 and ends at level 2.
    const int level = runtime().prefs().GetInt(CardKeys::LevelKey(*key), 1);
    if (IsMaxedCard(*key, std::max(1, level)) || IsHeldCard(hero, std::max(1, level))) return;
    const long long price = UpgradeCost(level);
    if (!CheckCoins(price, nullptr)) return;
    // The cast loses nothing, since CheckCoins let through only a price covered by the gold, which
    // is itself an int.
    CompleteUpgrade(hero, index, *key, static_cast<int>(price), engine::SaturatingAdd(std::max(1, level), 1));
}

}  // namespace game
