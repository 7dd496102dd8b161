// SPDX-License-Identifier: MIT
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/attacks/HeroCards.h"

#include <algorithm>

#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/UIManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"

namespace game {

using engine::Asset;
using engine::GameObject;
using engine::Ref;

namespace {
// Turns saved unlocks and levels into the cards' session levels and the decks' card lists, and
// runs the upgrade offer between waves. Awake builds card lists and key lists that are paired by
// position, and Start then reads saved progress through them. For an offer, RunRoguelike fills the
// options through the assign helpers, which share one BoardState so that no card or new hero is
// handed out twice on a board. It then waits for the UI to close the board, and ApplyChoice acts
// on the tapped index. The order Inventor, Wizard, Samurai also indexes the deck animators and the
// per-deck lists, so it must stay the same in each.
const char* const kHeroNames[3] = {"Inventor", "Wizard", "Samurai"};

// Gives "Deck_Wizard_Active" for "Wizard". UIManager::OnOfferedCardClicked spells the same key by
// hand, so the two must change together.
std::string DeckKey(const std::string& hero) { return "Deck_" + hero + "_Active"; }
std::string HeroKey(const std::string& hero) { return "Hero_" + hero; }

// Gives the position in kHeroNames, or -1 for another name. TryAssignUpgrade indexes with the
// result unchecked, which holds because its names come from activeDecks, itself filled from
// kHeroNames.
int HeroPosition(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kHeroNames[i]) return i;
    return -1;
}
}  // namespace

// Registers the fields by name. The three card lists and cardPrefKeys are left out, since Awake
// rebuilds them from the hero records.
void RoguelikeManager::Describe(engine::FieldTable& t) {
    t.Add("uiManager", &RoguelikeManager::uiManager);
    t.Add("cardDeckAnimators", &RoguelikeManager::cardDeckAnimators);
    t.Add("inventorSO", &RoguelikeManager::inventorSO);
    t.Add("wizardSO", &RoguelikeManager::wizardSO);
    t.Add("samuraiSO", &RoguelikeManager::samuraiSO);
    t.Add("gameManager", &RoguelikeManager::gameManager);
    t.Add("enableHealthUp", &RoguelikeManager::enableHealthUp);
    t.Add("defaultHealthUpAmount", &RoguelikeManager::defaultHealthUpAmount);
    t.Add("healthUpCard", &RoguelikeManager::healthUpCard);
    t.Add("limitOneHealthUpPerScreen", &RoguelikeManager::limitOneHealthUpPerScreen);
    t.Add("SamuraiRSlot", &RoguelikeManager::SamuraiRSlot);
    t.Add("InventorSlot", &RoguelikeManager::InventorSlot);
    t.Add("SamuraiRSlotParent", &RoguelikeManager::SamuraiRSlotParent);
}

// ---- Session levels and deck lists -----------------------------------------------------------------------------

void RoguelikeManager::Awake() {
    const engine::AssetDb& assets = runtime().assets();
    // Each entry points at the member list to fill, so the loop below writes the lists in place.
    const std::pair<const char*, std::pair<HeroSO*, std::vector<Asset<CardSO>>*>> heroes[] = {
        {"Inventor", {inventorSO.get(), &inventorCards}},
        {"Wizard", {wizardSO.get(), &wizardCards}},
        {"Samurai", {samuraiSO.get(), &samuraiCards}}};
    // The keys are appended below, so without this a second Awake would leave each hero in the
    // list twice.
    cardPrefKeys.clear();
    for (const auto& [name, hero] : heroes) {
        *hero.second = hero.first ? HeroCards::DeckCards(assets, *hero.first) : std::vector<Asset<CardSO>>{};
        // One key is pushed for each card, in card order. Key i therefore belongs to card i, which
        // the loops in this class rely on.
        CardKeyList keys{name, {}};
        for (const auto& card : *hero.second) keys.keys.push_back(HeroCards::KeyOf(assets, card.get()));
        cardPrefKeys.push_back(std::move(keys));
    }
}

// Needs the lists from Awake. The card levels are set before the decks receive their cards.
void RoguelikeManager::Start() {
    if (!gameManager) gameManager = scene().FindObjectOfType<GameManager>();
    InitAllCardsSessionLevelsFromPrefs();
    SyncAnimatorsWithUnlockedPrefs();
}

// Hiding also detaches the slot from its parent, so showing it has to attach it to
// SamuraiRSlotParent again.
void RoguelikeManager::ShowSamuraiSlot(bool show) {
    GameObject* slot = SamuraiRSlot.get();
    if (!slot) return;
    if (show) {
        slot->SetActive(true);
        slot->SetParent(SamuraiRSlotParent.get(), true);
    } else {
        slot->SetActive(false);
        slot->SetParent(nullptr, true);
    }
}

void RoguelikeManager::InitAllCardsSessionLevelsFromPrefs() {
    auto& log = runtime().log();
    log.Info("RoguelikeManager: Initializing all card session levels from ProgressStore");
    // A save without this key reads 0, which is below samuraiLevel (7), so the Samurai starts
    // locked. Index 6 is still locked and 7 is unlocked.
    const int n = runtime().prefs().GetInt(GameManager::PrefNextLevelIndex, 0);
    if (n < samuraiLevel) {
        log.Info("RoguelikeManager: Samurai deck locked");
        ShowSamuraiSlot(false);
    } else {
        log.Info("RoguelikeManager: Samurai deck unlocked");
        ShowSamuraiSlot(true);
    }
    // The Inventor slot is hidden only while the saved index is 0. RunRoguelike shows both slots
    // again when an offer comes.
    if (GameObject* inv = InventorSlot.get()) inv->SetActive(runtime().prefs().GetInt(GameManager::PrefNextLevelIndex, 0) != 0);
    for (const char* hero : kHeroNames) InitDeckSessionLevelsFromPrefs(hero);
}

// Overwrites the session levels, so upgrades gained in the current battle are lost for this hero.
// An unknown deck name changes nothing.
void RoguelikeManager::InitDeckSessionLevelsFromPrefs(const std::string& deckName) {
    const auto* keys = CardKeys::Find(cardPrefKeys, deckName);
    const auto* cards = GetCardsForDeck(deckName);
    if (!keys || !cards) return;
    for (size_t i = 0; i < cards->size() && i < keys->size(); ++i) {
        CardSO* card = (*cards)[i].get();
        if (!card) continue;
        card->sessionLevel = FightingLevel(deckName, (*keys)[i]);
    }
}

// Reads the saved level and lets the hero limit it by its weakest card. An unlocked card gets at
// least 1 at both steps, because 0 means locked. For example, a stored level of 0 counts as 1.
// When the hero record or the key list isn't found, the saved level is used without the limit.
int RoguelikeManager::FightingLevel(const std::string& deckName, const std::string& key) const {
    const auto& p = runtime().prefs();
    if (!IsUnlocked(p, key)) return 0;
    const int level = std::max(1, p.GetInt(LevelKey(key), 1));
    const HeroSO* hero = runtime().assets().Find<HeroSO>("hero", deckName);
    const auto* keys = CardKeys::Find(cardPrefKeys, deckName);
    return hero && keys ? std::max(1, hero->FightingLevel(level, CardKeys::WeakestLevel(p, *keys))) : level;
}

// Computes the levels without writing sessionLevel, so the offer board can show a hero's cards
// before that hero has joined.
std::vector<std::pair<CardSO*, int>> RoguelikeManager::JoiningLevels(const std::string& deckName) const {
    std::vector<std::pair<CardSO*, int>> out;
    const auto* keys = CardKeys::Find(cardPrefKeys, deckName);
    const auto* cards = GetCardsForDeck(deckName);
    if (!keys || !cards) return out;
    for (size_t i = 0; i < cards->size() && i < keys->size(); ++i)
        out.emplace_back((*cards)[i].get(), FightingLevel(deckName, (*keys)[i]));
    return out;
}

// Filters by saved unlocks only; session levels play no part. An unknown deck name gives an empty
// list.
std::vector<Asset<CardSO>> RoguelikeManager::GetUnlockedCards(const std::string& deckName) {
    std::vector<Asset<CardSO>> out;
    const auto* keys = CardKeys::Find(cardPrefKeys, deckName);
    const auto* cards = GetCardsForDeck(deckName);
    if (!keys || !cards) return out;
    auto& p = runtime().prefs();
    for (size_t i = 0; i < cards->size() && i < keys->size(); ++i)
        if (IsUnlocked(p, (*keys)[i])) out.push_back((*cards)[i]);
    return out;
}

// Null means the name is no hero's, while a hero without cards gives an empty list. The match is
// exact, including case.
const std::vector<Asset<CardSO>>* RoguelikeManager::GetCardsForDeck(const std::string& deckName) const {
    if (deckName == "Inventor") return &inventorCards;
    if (deckName == "Wizard") return &wizardCards;
    if (deckName == "Samurai") return &samuraiCards;
    return nullptr;
}

std::string RoguelikeManager::NameForDeckType(DeckType t) {
    switch (t) {
        case DeckType::Inventor: return "Inventor";
        case DeckType::Wizard: return "Wizard";
        default: return "Samurai";
    }
}

// Matches by the deck's own type, not by its position in the list, so empty entries are simply
// passed over.
CardDeckAnimator* RoguelikeManager::FindAnimatorByDeck(const std::string& deckName) const {
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get(); deck && NameForDeckType(deck->deckType) == deckName) return deck;
    return nullptr;
}

void RoguelikeManager::ApplyUnlockedToAnimator(CardDeckAnimator& anim, const std::string& deckName) {
    anim.ApplyCardsList(GetUnlockedCards(deckName));
}

void RoguelikeManager::SyncAnimatorsWithUnlockedPrefs() {
    for (auto& ref : cardDeckAnimators)
        if (CardDeckAnimator* deck = ref.get()) ApplyUnlockedToAnimator(*deck, NameForDeckType(deck->deckType));
}

// Finds the card by identity, then takes the key at the same position. A null card, a card from
// another deck or a missing key gives an empty string.
std::string RoguelikeManager::GetCardKey(const std::string& deckName, const CardSO* card) const {
    if (!card) return {};
    const auto* keys = CardKeys::Find(cardPrefKeys, deckName);
    const auto* cards = GetCardsForDeck(deckName);
    if (!keys || !cards) return {};
    for (size_t i = 0; i < cards->size(); ++i)
        if ((*cards)[i].get() == card) return i < keys->size() ? (*keys)[i] : std::string();
    return {};
}

bool RoguelikeManager::IsUnlocked(const engine::Prefs& prefs, const std::string& unlockKey) {
    return CardKeys::IsUnlocked(prefs, unlockKey);
}

// ---- Hero pick and heroes joining ------------------------------------------------------------------------------

void RoguelikeManager::InitializeHeroSelection() {
    auto& p = runtime().prefs();
    for (const char* k : GameManager::DeckActiveKeys) p.SetInt(k, 0);
    for (const char* k : GameManager::HeroKeys) p.SetInt(k, 0);
    p.Save();
    SyncAnimatorsWithUnlockedPrefs();
}

// Any name other than the first two gives the Samurai's record, so callers must pass a valid hero
// name.
Asset<HeroSO> RoguelikeManager::HeroRecord(const std::string& name) const {
    if (name == "Inventor") return inventorSO;
    if (name == "Wizard") return wizardSO;
    return samuraiSO;
}

// Heroes whose run key is 1 are the whole offer if there are any. Otherwise the starting choice is
// offered: Inventor and Wizard, plus the Samurai from samuraiLevel on. With no key set, index 6
// gives two options and index 7 gives three.
std::vector<RoguelikeOption> RoguelikeManager::GetUnlockedHeroOptions() {
    auto make = [this](const char* hero) {
        RoguelikeOption o;
        o.type = OptionType::NewHero;
        o.deckName = hero;
        o.targetHero = HeroRecord(hero);
        return o;
    };
    std::vector<RoguelikeOption> options;
    auto& p = runtime().prefs();
    for (const char* hero : kHeroNames)
        if (p.GetInt(HeroKey(hero), 0) == 1) options.push_back(make(hero));
    if (!options.empty()) return options;
    options.push_back(make("Inventor"));
    options.push_back(make("Wizard"));
    if (p.GetInt(GameManager::PrefNextLevelIndex, 0) >= samuraiLevel) options.push_back(make("Samurai"));
    return options;
}

// The deck key written here is what makes RunRoguelike count the hero among the active decks.
void RoguelikeManager::SetActiveHero(const std::string& deckName) {
    _activeHeroDeckName = deckName;
    auto& p = runtime().prefs();
    p.SetInt(HeroKey(deckName), 1);
    p.SetInt(DeckKey(deckName), 1);
    p.Save();
    // The levels are reloaded before the deck gets its cards, so a joining hero starts from saved
    // progress.
    InitDeckSessionLevelsFromPrefs(deckName);
    if (CardDeckAnimator* deck = FindAnimatorByDeck(deckName)) ApplyUnlockedToAnimator(*deck, deckName);
    else SyncAnimatorsWithUnlockedPrefs();
}

// ---- Upgrade offers --------------------------------------------------------------------------------------------

engine::Routine RoguelikeManager::RunRoguelike(int waveNumber, std::vector<RoguelikeOption> options) {
    runtime().log().Info("RoguelikeManager: Running roguelike options for wave " + std::to_string(waveNumber));
    if (GameObject* inv = InventorSlot.get()) inv->SetActive(true);
    ShowSamuraiSlot(true);

    // Lives for this one board, so cards and heroes handed out here can be offered again after a
    // later wave.
    BoardState s;
    auto& p = runtime().prefs();
    for (const char* hero : kHeroNames)
        if (p.GetInt(DeckKey(hero), 0) == 1) s.activeDecks.push_back(hero);
    // Ends before a board is shown. AssignCooldown and TryAssignHealthUp also depend on this,
    // since both take an entry from activeDecks without checking for an empty list.
    if (s.activeDecks.empty()) co_return;
    // Holds all three heroes, active or not, so that HeroPosition can index it directly.
    for (const char* hero : kHeroNames) s.unlockedByDeck.push_back(GetUnlockedCards(hero));

    // The incoming type is only a wish. A helper that fails leaves the option untouched and the
    // next one is tried. AssignCooldown comes last because it can't fail, and the helper that
    // succeeds sets the final type.
    for (auto& option : options) {
        switch (option.type) {
            case OptionType::UpgradeCard:
                if (!TryAssignUpgrade(option, s) && !TryAssignNewHero(option, s)) AssignCooldown(option, s);
                break;
            case OptionType::ReduceCooldown: AssignCooldown(option, s); break;
            case OptionType::NewHero:
                if (!TryAssignNewHero(option, s) && !TryAssignUpgrade(option, s)) AssignCooldown(option, s);
                break;
            case OptionType::HealthUp:
                if (!TryAssignHealthUp(option, s) && !TryAssignUpgrade(option, s) && !TryAssignNewHero(option, s))
                    AssignCooldown(option, s);
                break;
        }
    }
    // Must come before ShowRoguelikeOptions, which reads the options back through CurrentOptions.
    _currentOptions = std::move(options);

    if (UIManager* ui = uiManager.get()) {
        ui->SetRougelikeText("Wave " + std::to_string(waveNumber) + " complete!\nChoose an option:");
        ui->ShowRoguelikeOptions();
        ui->DisableSlotsWithoutImage();
        ui->SetRougelikeBoardActive(true);
    }
    // The board turns inactive only when its hide animation ends, so the choice is applied after
    // that. With no UI or board the wait ends at once. The Ref is used because this component may
    // be gone while the wait is still polled.
    co_await engine::WaitUntil([self = Ref<RoguelikeManager>(this)] {
        RoguelikeManager* rm = self.get();
        if (!rm) return false;
        UIManager* u = rm->uiManager.get();
        GameObject* board = u ? u->roguelikeBoard.get() : nullptr;
        return !board || !board->activeSelf();
    });
    ApplyChoice();
}

// Draws a deck first and then one of its cards, so a deck with one free card is as likely to be
// drawn as a deck with nine. Decks with no free card are dropped beforehand, which keeps the
// second draw from an empty pool.
bool RoguelikeManager::TryAssignUpgrade(RoguelikeOption& option, BoardState& s) {
    auto freeCards = [&s](int hero) {
        std::vector<CardSO*> pool;
        for (auto& card : s.unlockedByDeck[hero])
            // A card at its maximum is never offered.
            if (card && !s.usedCards.count(card.get()) && !card->IsMaxed(card->sessionLevel))
                pool.push_back(card.get());
        return pool;
    };
    std::vector<std::string> candidates;
    for (auto& hero : s.activeDecks)
        if (!freeCards(HeroPosition(hero)).empty()) candidates.push_back(hero);
    if (candidates.empty()) return false;
    auto& rng = runtime().random();
    const std::string hero = candidates[rng.Range(0, static_cast<int>(candidates.size()))];
    std::vector<CardSO*> pool = freeCards(HeroPosition(hero));
    CardSO* card = pool[rng.Range(0, static_cast<int>(pool.size()))];
    option.type = OptionType::UpgradeCard;
    option.deckName = hero;
    option.targetDeckName = hero;
    option.targetCard = card;
    option.oldLevel = card->sessionLevel;
    // A forecast for the caption; the level itself rises in ApplyChoice. The saturating add keeps
    // the largest int from overflowing.
    option.newLevel = engine::SaturatingAdd(card->sessionLevel, 1);
    s.usedCards.insert(card);
    return true;
}

// Leaves out heroes whose deck is already active and those offered on this board. With the Wizard
// active below samuraiLevel, only the Inventor remains, so a second new-hero option on the same
// board falls back to an upgrade.
bool RoguelikeManager::TryAssignNewHero(RoguelikeOption& option, BoardState& s) {
    auto& p = runtime().prefs();
    std::vector<std::string> heroes = {"Inventor", "Wizard"};
    if (p.GetInt(GameManager::PrefNextLevelIndex, 0) >= samuraiLevel) heroes.push_back("Samurai");
    std::erase_if(heroes, [&](const std::string& h) { return p.GetInt(DeckKey(h), 0) != 0 || s.usedHeroes.count(h); });
    if (heroes.empty()) return false;
    const std::string hero = heroes[runtime().random().Range(0, static_cast<int>(heroes.size()))];
    option.type = OptionType::NewHero;
    option.deckName = hero;
    option.targetDeckName = hero;
    option.targetHero = HeroRecord(hero);
    s.usedHeroes.insert(hero);
    return true;
}

// Needs at least one active deck. Nothing is marked as used, so several options may name the same
// deck.
void RoguelikeManager::AssignCooldown(RoguelikeOption& option, BoardState& s) {
    const std::string hero = s.activeDecks[runtime().random().Range(0, static_cast<int>(s.activeDecks.size()))];
    option.type = OptionType::ReduceCooldown;
    option.deckName = hero;
    option.targetDeckName = hero;
    // The offer speeds up the deck, not one of its cards: it shows the deck's own card back (the hero's card when
    // the deck has none), never a card the player may not own.
    option.targetCard = Asset<CardSO>();
    option.targetHero = HeroRecord(hero);
    const int p = HeroPosition(hero);
    // Artwork already set on the option is kept. The deck's back comes next and the hero's card is
    // the last resort.
    if (!option.overrideArtwork && p >= 0 && p < static_cast<int>(cardDeckAnimators.size()))
        if (CardDeckAnimator* deck = cardDeckAnimators[p].get()) option.overrideArtwork = deck->defaultBackSprite;
    if (!option.overrideArtwork && option.targetHero) option.overrideArtwork = option.targetHero->cardImg;
}

// Both checks come before the first write, so a refused option reaches the fallbacks unchanged.
bool RoguelikeManager::TryAssignHealthUp(RoguelikeOption& option, BoardState& s) {
    if (!enableHealthUp) return false;
    if (limitOneHealthUpPerScreen && s.healthUpAddedThisScreen) return false;
    option.type = OptionType::HealthUp;
    // Healing doesn't depend on a deck, but the tap handler activates the deck named here. An
    // already active one makes that harmless to the run.
    option.deckName = s.activeDecks.front();
    option.targetDeckName = s.activeDecks.front();
    option.targetCard = healthUpCard;
    // A positive amount on the option is kept; zero or less takes the default, raised to at least
    // 1.
    if (option.healthAmount <= 0) option.healthAmount = std::max(1, defaultHealthUpAmount);
    s.healthUpAddedThisScreen = true;
    return true;
}

void RoguelikeManager::ApplyChoice() {
    const std::vector<RoguelikeOption>& options = _currentOptions;
    UIManager* ui = uiManager.get();
    const int index = ui ? ui->selectedRoguelikeIndex() : -1;
    // The index is -1 when the board was dismissed without a tap, and then nothing is applied.
    if (index < 0 || index >= static_cast<int>(options.size())) return;
    RoguelikeOption& chosen = _currentOptions[index];
    if (chosen.type == OptionType::HealthUp) {
        if (GameManager* gm = gameManager.get()) gm->HealFortress(std::max(1, chosen.healthAmount));
        return;
    }
    // Must match the order of cardDeckAnimators, which is indexed by position here.
    const int p = chosen.deckName == "Inventor" ? 0 : chosen.deckName == "Wizard" ? 1 : 2;
    CardDeckAnimator* deck = p < static_cast<int>(cardDeckAnimators.size()) ? cardDeckAnimators[p].get() : nullptr;
    // The deck object is switched on before the choice below changes it.
    if (deck) deck->gameObject().SetActive(true);
    switch (chosen.type) {
        case OptionType::UpgradeCard:
            if (CardSO* card = chosen.targetCard.get()) {
                const int old = card->sessionLevel;
                card->IncrementSessionLevel();
                chosen.oldLevel = old;
                // Read back from the card, so the option records the level actually reached and
                // not the forecast.
                chosen.newLevel = card->sessionLevel;
            }
            break;
        case OptionType::NewHero: SetActiveHero(chosen.deckName); break;
        default:
            // The 20 corresponds to the "-20%" caption in UIManager::SetRoguelikeOption, so change
            // both together.
            if (deck) deck->ReduceShuffleDelay(20);
            break;
    }
}

}  // namespace game
