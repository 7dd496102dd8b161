// SPDX-License-Identifier: MIT
#pragma once
// The battle's view of the player's heroes and cards: the cards' session levels from saved progress, the decks' card
// lists, the hero pick's options, and the upgrade offers between waves.
#include <set>
#include <string>
#include <vector>

#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/battle/Wave.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class Prefs;
}

namespace game {

class GameManager;
class UIManager;

class RoguelikeManager : public engine::Component {
public:
    using DeckType = CardDeckAnimator::DeckType;

    static void Describe(engine::FieldTable& t);
    /// Makes the card lists and their keys from the three heroes.
    void Awake() override;

    engine::Ref<UIManager> uiManager;
    std::vector<engine::Ref<CardDeckAnimator>> cardDeckAnimators;  // positions 0, 1, 2: Inventor, Wizard, Samurai
    engine::Asset<HeroSO> inventorSO;
    engine::Asset<HeroSO> wizardSO;
    engine::Asset<HeroSO> samuraiSO;
    // Each hero's cards in the deck's order (CardKeys::DeckCards), made from the hero when the scene wakes.
    std::vector<engine::Asset<CardSO>> inventorCards;
    std::vector<engine::Asset<CardSO>> wizardCards;
    std::vector<engine::Asset<CardSO>> samuraiCards;
    engine::Ref<GameManager> gameManager;  // found in the scene when not set
    bool enableHealthUp = true;
    int defaultHealthUpAmount = 250;  // health points of a health-up offer that has none
    engine::Asset<CardSO> healthUpCard;  // its artwork pictures a health-up offer
    bool limitOneHealthUpPerScreen = true;
    /// Lowest level index at which the Samurai is available (fixed, not authored).
    static constexpr int samuraiLevel = 7;
    std::vector<CardKeyList> cardPrefKeys;  // the keys of the three lists above, position by position
    engine::Ref<engine::GameObject> SamuraiRSlot;
    engine::Ref<engine::GameObject> InventorSlot;
    engine::Ref<engine::GameObject> SamuraiRSlotParent;

    /// Name of the hero made active last.
    const std::string& ActiveHeroDeckName() const { return _activeHeroDeckName; }
    /// The options of the offer board being shown (filled by RunRoguelike).
    const std::vector<RoguelikeOption>& CurrentOptions() const { return _currentOptions; }

    void Start() override;

    /// Clears the six run keys of the previous battle (saved) and refreshes every deck's card list.
    void InitializeHeroSelection();
    /// The heroes the hero pick offers, as NewHero options in the order Inventor, Wizard, Samurai.
    std::vector<RoguelikeOption> GetUnlockedHeroOptions();
    /// Marks a hero active (both run keys 1, saved), reloads its session levels and refreshes its deck.
    void SetActiveHero(const std::string& deckName);
    /// The hero's cards whose unlock key reads 1, in card-array order.
    std::vector<engine::Asset<CardSO>> GetUnlockedCards(const std::string& deckName);
    /// The hero's card array, or null for another name.
    const std::vector<engine::Asset<CardSO>>* GetCardsForDeck(const std::string& deckName) const;
    /// "Inventor", "Wizard", or "Samurai" for any other value.
    static std::string NameForDeckType(DeckType t);
    /// The first present deck of that hero, or null.
    CardDeckAnimator* FindAnimatorByDeck(const std::string& deckName) const;
    /// Gives a deck the hero's unlocked cards.
    void ApplyUnlockedToAnimator(CardDeckAnimator& anim, const std::string& deckName);
    /// Gives every present deck its hero's unlocked cards.
    void SyncAnimatorsWithUnlockedPrefs();
    /// Session levels of all three heroes from saved progress, and the two hero slots by level.
    void InitAllCardsSessionLevelsFromPrefs();
    /// Session levels of one hero's cards: 0 when locked, else the level each fights at (FightingLevel).
    void InitDeckSessionLevelsFromPrefs(const std::string& deckName);
    /// The level a card starts a battle at: 0 when locked, else its saved level (at least 1) held to the hero's
    /// cardLead above the hero's weakest card.
    int FightingLevel(const std::string& deckName, const std::string& key) const;
    /// The hero's cards with the level each starts at when the hero joins (the session-level rule on the saved
    /// progress: 0 when locked), in card-array order.
    std::vector<std::pair<CardSO*, int>> JoiningLevels(const std::string& deckName) const;
    /// The card's battle key (by its position in the hero's array), or empty.
    std::string GetCardKey(const std::string& deckName, const CardSO* card) const;
    /// True when the key reads 1 (default 0).
    static bool IsUnlocked(const engine::Prefs& prefs, const std::string& unlockKey);
    /// The level key of a card key: the key followed by "_level".
    static std::string LevelKey(const std::string& k) { return CardKeys::LevelKey(k); }

    /// The offer after a marked wave (1-based waveNumber): fills the options, shows them, waits for the tap and the
    /// board to close, and applies the choice.
    engine::Routine RunRoguelike(int waveNumber, std::vector<RoguelikeOption> options);

private:
    /// What one offer board has handed out so far.
    struct BoardState {
        std::vector<std::string> activeDecks;
        std::vector<std::vector<engine::Asset<CardSO>>> unlockedByDeck;  // Inventor, Wizard, Samurai
        std::set<const CardSO*> usedCards;
        std::set<std::string> usedHeroes;
        bool healthUpAddedThisScreen = false;
    };
    bool TryAssignUpgrade(RoguelikeOption& option, BoardState& s);
    bool TryAssignNewHero(RoguelikeOption& option, BoardState& s);
    void AssignCooldown(RoguelikeOption& option, BoardState& s);
    bool TryAssignHealthUp(RoguelikeOption& option, BoardState& s);
    void ApplyChoice();
    void ShowSamuraiSlot(bool show);
    engine::Asset<HeroSO> HeroRecord(const std::string& name) const;

    std::string _activeHeroDeckName;
    std::vector<RoguelikeOption> _currentOptions;
};

}  // namespace game
