// SPDX-License-Identifier: MIT
#pragma once
// The lobby's controller: prepares saved progress when the lobby starts, switches its pages, keeps gold and gems
// current, sells card unlocks and upgrades, shows arena and match progress, floats messages and starts the battle.
#include <string>
#include <vector>

#include "Scripts/shared/CardKeys.h"
#include "Scripts/shared/ProgressKeys.h"
#include "Scripts/lobby/UICard.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Assets.h"
#include "engine/routine/Routine.h"

namespace engine {
class Button;
class Image;
class Prefs;
class ReadContext;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class CardDetails;

class LobbyManager : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);
    /// Refuses lobby data that loads but would play wrong: a hero page without one card widget, or an unlock price
    /// list without one price, per card of its hero, and a level order that runs out before the arenas' last match.
    void Check(engine::ReadContext& ctx) const;

    // Pages and labels (scene).
    std::vector<engine::Ref<engine::GameObject>> arenaBoards;  // one board per arena, at the arena's position
    engine::Ref<engine::GameObject> rankingBoard;
    engine::Ref<engine::GameObject> heroesBoard;
    std::vector<engine::Ref<engine::GameObject>> heroSingleBoards;  // Inventor, Wizard, Samurai
    engine::Ref<engine::Text> coinsTxt;
    engine::Ref<engine::Text> gemsTxt;
    std::vector<engine::Ref<engine::Text>> areaTxt;  // match progress labels
    engine::Ref<engine::Image> rankingButtonImage;
    engine::Ref<engine::Image> heroesButtonImage;
    engine::Ref<engine::Image> battleButtonImage;

    // Card widgets, position i showing the card at position i of the hero's `heroCards`, one widget per card.
    std::vector<engine::Ref<UICard>> inventorCards;
    std::vector<engine::Ref<UICard>> wizardCards;
    std::vector<engine::Ref<UICard>> samuraiCards;
    std::vector<int> inventorUnlockPrices{0, 150, 250, 350};  // gold per card position
    std::vector<int> wizardUnlockPrices{0, 150, 250, 350};
    std::vector<int> samuraiUnlockPrices{0, 150, 250, 350};
    int upgradePriceBase = 100;  // gold per level of the card being upgraded

    // Floating messages.
    engine::TemplateRef messageTemplate;
    float messageFadeIn = 0.15f;   // seconds
    float messageHold = 0.9f;      // seconds fully visible
    float messageFadeOut = 0.35f;  // seconds

    // Arenas and matches.
    std::vector<int> matchesPerArena{10};      // matches in each arena; its length is the number of arenas
    std::vector<int> levelOrderByGlobalMatch;  // level index announced for each global match number

    // Page pop.
    float popStartScale = 0.9f;
    float popPeakScale = 1.12f;
    float popInTime = 0.18f;      // seconds to the peak
    float popSettleTime = 0.12f;  // seconds from the peak back to 1

    std::vector<CardKeyList> cardPrefKeys;  // each hero's card keys in the lobby's order, made from the heroes

    engine::Ref<engine::Button> samuraiButton;  // the Samurai on the heroes page
    engine::Ref<engine::GameObject> samuraiBG;  // lock cover over the Samurai button
    engine::Ref<CardDetails> cardDetails;        // the panel a tap on a card's picture opens
    /// Badges that tell an upgrade is affordable: on the heroes tab, and on each hero's CARDS button (Inventor,
    /// Wizard, Samurai).
    engine::Ref<engine::GameObject> heroesTabBadge;
    std::vector<engine::Ref<engine::GameObject>> heroBadges;

    void Awake() override;
    void Start() override;

    // Pages.
    /// Opens the battle page: the current arena's board and the match progress.
    void ShowBattle();
    /// Opens the ranking page.
    void ShowRanking();
    /// Opens the heroes overview page.
    void ShowHeroes();
    /// Opens and draws one hero's page ("Inventor", "Wizard", any other name: the Samurai).
    /// Opens the details of the card at this position of the hero's page, at its saved level.
    void ShowCardDetails(const std::string& hero, int index);
    void ShowHeroPage(const std::string& hero);
    /// Hides every hero page.
    void HideAllHeroPages();
    /// Gives the three page buttons their normal colour.
    void ResetAllButtonBackgrounds();
    /// Resets the three page buttons, then gives this one the focused colour (null: none).
    void FocusButton(engine::Image* image);

    // Currency.
    /// Refreshes the gold and gems labels from the store, and the badges with them.
    void UpdateCurrencyBars();
    /// True when the gold buys one more level of an unlocked card of this hero now (a hero still locked has none).
    bool HasAffordableUpgrade(const std::string& hero) const;
    /// Shows each badge where an upgrade is affordable, hides the others.
    void UpdateBadges();
    /// Gold in the store.
    int Coins() const;
    /// Stores the gold (at least 0), saves and refreshes the labels.
    void SetCoins(int value);
    /// True when the amount is 0 or less or the gold covers it.
    bool HasEnough(long long amount) const;
    /// Takes gold (nothing for 0 or less) and bumps the gold label.
    void Spend(int amount);

    // Tweens.
    /// Activates an object and pops its scale from popStartScale through popPeakScale to 1.
    void PopOpen(engine::GameObject* object);
    /// A short bump of an object's scale: 1 to 1.05 and back in 0.16 s.
    void Pulse(engine::GameObject* object);
    /// A short bump of a card widget's level label (or its button): to 1.12 and back in 0.2 s.
    void Celebrate(UICard* card);

    // Messages.
    /// Floats a one-line message in a colour at the centre of a parent (null: the open hero page, else the canvas).
    void ShowMessage(const std::string& message, engine::Color color, engine::RectTransform* overrideParent = nullptr);
    /// Floats "+amount  •  label" or "-amount  •  label" (just the label for 0).
    void ShowTransaction(const std::string& label, int delta, engine::Color color);
    /// The text ShowTransaction shows.
    static std::string TransactionText(const std::string& label, int delta);

    // Buttons.
    /// The play button: blocks taps, plays the start sound and loads "Game" 0.7 s later.
    void OnClickStartButton();
    /// Shows "Starting Level n" for the level the next battle is announced as.
    void OnClickPlay();
    /// Arena and match back to the start, with a message.
    void OnClickResetProgress();
    /// One match forward, with a message.
    void OnClickAdvanceMatch();

    // Cards.
    /// Repairs the three unlock price lists: exactly 4 entries, the first free, none negative.
    void EnsurePriceArrays();
    /// Unlock price of the card at a position of a hero's list; 999999 outside the list.
    int GetUnlockPrice(const std::string& hero, int index) const;
    /// Price of one upgrade from a level: max(1, upgradePriceBase) x max(1, level), held at INT_MAX (as shown).
    int GetUpgradePrice(int currentLevel) const;
    /// The same in 64 bits, unclamped: what the purchase checks against the gold.
    long long UpgradeCost(int currentLevel) const;
    /// Dims (locked) or undims (usable) a card widget's images and labels, leaving its lock icon and button alone.
    void ApplyCardUnlockedVisual(UICard* card, bool usable);
    /// Dims an unaffordable button through its canvas group (added if missing): alpha 1 or 0.45.
    void SetButtonAffordabilityVisual(engine::GameObject* buttonObject, bool affordable);
    /// The price label of a card button: its "Text" child's label, else the first label below it; or null.
    static engine::Text* FindLabelOnButton(engine::GameObject* buttonObject);
    /// The first direct child carrying an image, or null.
    static engine::GameObject* GetFirstImmediateImageChild(engine::GameObject* buttonObject);
    /// True when both are present and t is maybeParent or lies below it.
    static bool IsUnder(const engine::GameObject* t, const engine::GameObject* maybeParent);
    /// Buys a locked card of a hero by position (no sound, no pulse on refusal).
    void UnlockCard(const std::string& hero, int index);
    /// Buys one level for an unlocked card of a hero by position (no sound, no pulse on refusal).
    void UpgradeCard(const std::string& hero, int index);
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
    /// The hero's weakest card (the first locked one, else the lowest), for the card details; empty without one.
    std::string WeakestCardKey(const std::string& hero) const;

    // Arenas and matches.
    /// The stored arena; an out-of-range value is replaced by 0 (written, not saved).
    int ArenaIndex();
    /// Stores the arena clamped to the arena range and saves.
    void SetArenaIndex(int value);
    /// The stored match clamped to the current arena's matches.
    int MatchIndex();
    /// Stores the match clamped to the current arena's matches and saves.
    void SetMatchIndex(int value);
    /// Matches in an arena (the index clamped to the list, at least 1; 10 without a list).
    int MatchesTotalForArena(int arenaIdx) const;
    /// Matches of all earlier arenas plus the current match (0 or more).
    int GlobalMatchNumber();
    /// The level index the next battle is announced as (the store is not changed).
    int ComputeAndStoreNextLevelIndex();
    /// One match forward, into the next arena (or back to the first) when the arena is finished; saved.
    void AdvanceMatchProgress();
    /// Sets arena and match (each clamped and saved) and redraws.
    void SetProgress(int arenaIdx, int matchIdx);
    /// Shows "match/total" on every progress label.
    void UpdateArenaProgressText();
    /// Shows only the current arena's board, popping it open when it was hidden.
    void UpdateArenaBoardsVisual();
    /// Position of the current arena's board (0 without boards).
    int CurrentArenaBoardIndex();
    /// Redraws the progress labels and the arena boards.
    void RefreshFromPrefsAndRedraw();

    // Saved progress.
    static std::string UnlockKey(const std::string& k) { return CardKeys::UnlockKey(k); }
    static std::string LevelKey(const std::string& k) { return CardKeys::LevelKey(k); }
    /// Makes cardPrefKeys from the heroes and shows each hero card widget's card (picture, name, "Card_" + key).
    void ShowHeroCards();
    /// The first card of each hero unlocked at level 1 or more; other cards get explicit 0s only where nothing is
    /// stored.
    void EnsureDefaults_OnlyFirstUnlocked();
    /// Arena, match and battle counters written where absent.
    void EnsureProgressDefaults();
    /// Opens the Samurai button when "NextLevelIndex" is above 6, else covers it.
    void ApplySamuraiLock();

    /// The colours the lobby paints with (fixed).
    static constexpr engine::Color normalColor = engine::Color::Bytes(30, 36, 64, 255);
    static constexpr engine::Color focusedColor = engine::Color::Bytes(68, 82, 213, 255);
    static constexpr engine::Color greenOK = engine::Color::Bytes(59, 214, 107, 255);
    static constexpr engine::Color redWarn = engine::Color::Bytes(255, 90, 90, 255);
    static constexpr engine::Color whiteShadow = engine::Color::Bytes(255, 255, 255, 220);

    /// The open hero page's rectangle, or null.
    engine::RectTransform* ActivePage() const;

private:
    engine::Routine StartBattle();
    /// Hides the arena boards, the ranking and heroes boards and every hero page (each only if present).
    void HideEveryBoard(bool arenas, bool ranking, bool heroes);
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
    void BumpScale(engine::GameObject& go, float peak, float half);
    int ArenaCount() const;
    engine::RectTransform* MessageParent(engine::RectTransform* overrideParent) const;

    engine::Ref<engine::RectTransform> _activePageRT;
};

}  // namespace game
