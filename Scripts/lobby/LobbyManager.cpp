// SPDX-License-Identifier: MIT
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/attacks/HeroCards.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include "Scripts/attacks/CardInfo.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/lobby/CardDetails.h"
#include "Scripts/lobby/TutorialManager.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
constexpr int kUnaffordablePrice = 999999;  // the price of a card outside its price list
constexpr const char* kUnsavedMessage = "Progress will not be saved";
constexpr float kMessageStartScale = 0.96f;
/// The outline of a floating message, as a fraction of its font size.
constexpr float kMessageOutline = 0.25f;

int HeroPosition(const std::string& hero) {
    if (hero == "Inventor") return 0;
    if (hero == "Wizard") return 1;
    return 2;
}

/// Every component of type T on the object or below it, inactive objects included, depth first.
template <class T>
void CollectBelow(GameObject& root, std::vector<T*>& out) {
    for (T* c : root.GetComponents<T>()) out.push_back(c);
    for (GameObject* child : root.children()) CollectBelow(*child, out);
}

void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}
}  // namespace

void LobbyManager::Describe(engine::FieldTable& t) {
    t.Add("arenaBoards", &LobbyManager::arenaBoards);
    t.Add("rankingBoard", &LobbyManager::rankingBoard);
    t.Add("heroesBoard", &LobbyManager::heroesBoard);
    t.Add("heroSingleBoards", &LobbyManager::heroSingleBoards);
    t.Add("coinsTxt", &LobbyManager::coinsTxt);
    t.Add("gemsTxt", &LobbyManager::gemsTxt);
    t.Add("areaTxt", &LobbyManager::areaTxt);
    t.Add("rankingButtonImage", &LobbyManager::rankingButtonImage);
    t.Add("heroesButtonImage", &LobbyManager::heroesButtonImage);
    t.Add("battleButtonImage", &LobbyManager::battleButtonImage);
    t.Add("inventorCards", &LobbyManager::inventorCards);
    t.Add("wizardCards", &LobbyManager::wizardCards);
    t.Add("samuraiCards", &LobbyManager::samuraiCards);
    t.Add("inventorUnlockPrices", &LobbyManager::inventorUnlockPrices).AtLeast(0);
    t.Add("wizardUnlockPrices", &LobbyManager::wizardUnlockPrices).AtLeast(0);
    t.Add("samuraiUnlockPrices", &LobbyManager::samuraiUnlockPrices).AtLeast(0);
    t.Add("upgradePriceBase", &LobbyManager::upgradePriceBase).AtLeast(0);
    t.Add("messageTemplate", &LobbyManager::messageTemplate);
    t.Add("messageFadeIn", &LobbyManager::messageFadeIn).Range(0, 60);
    t.Add("messageHold", &LobbyManager::messageHold).Range(0, 60);
    t.Add("messageFadeOut", &LobbyManager::messageFadeOut);
    t.Add("matchesPerArena", &LobbyManager::matchesPerArena).AtLeast(0);
    t.Add("levelOrderByGlobalMatch", &LobbyManager::levelOrderByGlobalMatch).AtLeast(0);
    t.Add("popStartScale", &LobbyManager::popStartScale);
    t.Add("popPeakScale", &LobbyManager::popPeakScale);
    t.Add("popInTime", &LobbyManager::popInTime);
    t.Add("popSettleTime", &LobbyManager::popSettleTime);
    t.Add("samuraiButton", &LobbyManager::samuraiButton);
    t.Add("samuraiBG", &LobbyManager::samuraiBG);
    t.Add("heroesTabBadge", &LobbyManager::heroesTabBadge);
    t.Add("heroBadges", &LobbyManager::heroBadges);
    t.Add("cardDetails", &LobbyManager::cardDetails);
}

void LobbyManager::Check(engine::ReadContext& ctx) const {
    // A hero's cards are listed once, with the hero (data/heroes.json); the lobby has a widget and a price for each.
    struct HeroLists {
        const char* hero;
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
        const size_t cards = hero ? hero->heroCards.size() : 4;
        const std::string held = std::to_string(cards) + " card" + (cards == 1 ? "" : "s") + " of the " + l.hero +
                                 " (data/heroes.json)";
        if (l.priceList->size() != cards)
            ctx.FailAt(l.prices, std::to_string(cards) + " unlock prices, one per card of the hero (the first is free: " +
                                     held + "), not " + std::to_string(l.priceList->size()));
        if (hero && l.widgetCount != 0 && l.widgetCount != cards)
            ctx.FailAt(l.widgets, "one card widget per card of the hero (" + held + "), not " +
                                      std::to_string(l.widgetCount));
    }
    // Every match the arenas hold is announced from this list; an empty list announces the match index itself.
    long long matches = 0;
    for (int m : matchesPerArena) matches += std::max(0, m);
    if (!levelOrderByGlobalMatch.empty() && static_cast<long long>(levelOrderByGlobalMatch.size()) < matches)
        ctx.FailAt("levelOrderByGlobalMatch", "a level for each of the arenas' " + std::to_string(matches) +
                                                  " matches (matchesPerArena), not " +
                                                  std::to_string(levelOrderByGlobalMatch.size()));
}

// ---- Scene start -----------------------------------------------------------------------------------------------

void LobbyManager::Awake() {
    ShowHeroCards();
    ReadNegativeCountersAsZero(runtime());
    runtime().log().Info("ArenaIndex" + std::to_string(ArenaIndex()));
    runtime().analytics().GameStarted(runtime().prefs().GetInt(PrefNextLevelIndex, 0));
}

void LobbyManager::Start() {
    runtime().log().Info("ArenaIndex" + std::to_string(ArenaIndex()));
    EnsurePriceArrays();
    EnsureDefaults_OnlyFirstUnlocked();
    EnsureProgressDefaults();
    UpdateCurrencyBars();
    ShowBattle();  // draws the arena progress text too
    ApplySamuraiLock();
    UpdateBadges();
    // A damaged save, or a save folder the game cannot write to: the player hears it once per run, not at every
    // lobby visit (the damage first: it says what was lost).
    const std::string damage = runtime().prefs().TakeDamageNotice();
    const bool unsaved = runtime().prefs().TakeUnsavedNotice();
    if (!damage.empty()) ShowMessage(damage, redWarn);
    else if (unsaved) ShowMessage(kUnsavedMessage, redWarn);
}

void LobbyManager::ShowHeroCards() {
    const engine::AssetDb& assets = runtime().assets();
    cardPrefKeys = HeroCards::LobbyTable(assets);
    for (const CardKeyList& list : cardPrefKeys) {
        const HeroSO* hero = assets.Find<HeroSO>("hero", list.hero);
        std::vector<Ref<UICard>>* widgets = CardsOf(list.hero);
        if (!hero || !widgets) continue;
        for (size_t i = 0; i < widgets->size() && i < hero->heroCards.size() && i < list.keys.size(); ++i)
            if (UICard* widget = (*widgets)[i].get(); widget && hero->heroCards[i])
                widget->ShowCard(*hero->heroCards[i], list.keys[i]);
    }
}

void LobbyManager::EnsureDefaults_OnlyFirstUnlocked() {
    auto& p = runtime().prefs();
    CardKeys::EnsureFirstRunCards(p, cardPrefKeys);
    p.Save();
}

void LobbyManager::EnsureProgressDefaults() {
    if (matchesPerArena.empty()) matchesPerArena = {10};
    auto& p = runtime().prefs();
    if (!p.HasKey(PrefArenaIndex)) p.SetInt(PrefArenaIndex, 0);
    if (!p.HasKey(PrefMatchIndex)) p.SetInt(PrefMatchIndex, 0);
    if (!p.HasKey(PrefBattlesTotal)) p.SetInt(PrefBattlesTotal, matchesPerArena[0]);
    if (!p.HasKey(PrefBattlesCompleted)) p.SetInt(PrefBattlesCompleted, 0);
    p.Save();
}

void LobbyManager::ApplySamuraiLock() {
    const bool open = runtime().prefs().GetInt(PrefNextLevelIndex, 0) > 6;
    if (engine::Button* b = samuraiButton.get()) b->interactable = open;
    SetActive(samuraiBG, !open);
}

// ---- Pages -----------------------------------------------------------------------------------------------------

void LobbyManager::HideEveryBoard(bool arenas, bool ranking, bool heroes) {
    if (arenas)
        for (auto& b : arenaBoards) SetActive(b, false);
    if (ranking) SetActive(rankingBoard, false);
    if (heroes) SetActive(heroesBoard, false);
    HideAllHeroPages();
}

void LobbyManager::HideAllHeroPages() {
    for (auto& page : heroSingleBoards) SetActive(page, false);
}

void LobbyManager::ShowBattle() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideEveryBoard(false, true, true);
    UpdateArenaBoardsVisual();
    _activePageRT.Reset();
    FocusButton(battleButtonImage.get());
    UpdateArenaProgressText();
}

void LobbyManager::ShowRanking() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideEveryBoard(true, false, true);
    PopOpen(rankingBoard.get());
    _activePageRT.Reset();
    FocusButton(rankingButtonImage.get());
}

void LobbyManager::ShowHeroes() {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideEveryBoard(true, true, false);
    PopOpen(heroesBoard.get());
    _activePageRT.Reset();
    FocusButton(heroesButtonImage.get());
}

void LobbyManager::ResetAllButtonBackgrounds() {
    for (auto* ref : {&rankingButtonImage, &heroesButtonImage, &battleButtonImage})
        if (engine::Image* img = ref->get()) img->color = normalColor;
}

void LobbyManager::FocusButton(engine::Image* image) {
    ResetAllButtonBackgrounds();
    if (image) image->color = focusedColor;
}

engine::RectTransform* LobbyManager::ActivePage() const { return _activePageRT.get(); }

// ---- Currency --------------------------------------------------------------------------------------------------

int LobbyManager::Coins() const { return runtime().prefs().GetInt(PrefGold, 0); }

void LobbyManager::SetCoins(int value) {
    runtime().prefs().SetInt(PrefGold, std::max(0, value));
    runtime().prefs().Save();
    UpdateCurrencyBars();
}

bool LobbyManager::HasEnough(long long amount) const { return amount <= 0 || Coins() >= amount; }

void LobbyManager::UpdateCurrencyBars() {
    if (engine::Text* t = coinsTxt.get()) t->text = std::to_string(Coins());
    if (engine::Text* t = gemsTxt.get()) t->text = std::to_string(runtime().prefs().GetInt(PrefGems, 0));
    UpdateBadges();
}

bool LobbyManager::HasAffordableUpgrade(const std::string& hero) const {
    if (hero == "Samurai" && samuraiButton && !samuraiButton->interactable) return false;
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!keys) return false;
    const engine::Prefs& p = runtime().prefs();
    const long long gold = Coins();
    for (const std::string& key : *keys) {
        const int level = CardKeys::GetLevel(p, key, 0);
        if (!CardKeys::IsUnlocked(p, key) || level <= 0 || IsMaxedCard(key, level) || IsHeldCard(hero, level)) continue;
        if (UpgradeCost(level) <= gold) return true;
    }
    return false;
}

void LobbyManager::UpdateBadges() {
    static const char* const kHeroes[] = {"Inventor", "Wizard", "Samurai"};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const bool on = HasAffordableUpgrade(kHeroes[i]);
        any = any || on;
        if (i < static_cast<int>(heroBadges.size()))
            if (GameObject* b = heroBadges[i].get(); b && b->activeSelf() != on) b->SetActive(on);
    }
    if (GameObject* b = heroesTabBadge.get(); b && b->activeSelf() != any) b->SetActive(any);
}

void LobbyManager::Spend(int amount) {
    if (amount <= 0) return;
    SetCoins(Coins() - amount);
    if (engine::Text* t = coinsTxt.get()) BumpScale(t->gameObject(), 1.12f, 0.1f);
}

// ---- Tweens ----------------------------------------------------------------------------------------------------

void LobbyManager::BumpScale(GameObject& go, float peak, float half) {
    auto& tweens = engine::Tweens::Of(*this);
    Ref<GameObject> target = &go;
    tweens.Scale(go, {peak, peak, peak}, half).SetEase(engine::Ease::OutQuad).OnComplete([this, target, half] {
        if (GameObject* g = target.get())
            engine::Tweens::Of(*this).Scale(*g, {1, 1, 1}, half).SetEase(engine::Ease::InQuad);
    });
}

void LobbyManager::PopOpen(GameObject* object) {
    if (!object) return;
    auto& tweens = engine::Tweens::Of(*this);
    tweens.Cancel(*object);
    if (!object->activeSelf()) object->SetActive(true);
    const float s0 = std::max(0.01f, popStartScale);
    const float peak = std::max(1.f, popPeakScale);
    const float settle = std::max(0.01f, popSettleTime);
    object->SetLocalScale({s0, s0, s0});
    Ref<GameObject> target = object;
    tweens.Scale(*object, {peak, peak, peak}, std::max(0.01f, popInTime))
        .SetEase(engine::Ease::OutQuad)
        .OnComplete([this, target, settle] {
            if (GameObject* g = target.get())
                engine::Tweens::Of(*this).Scale(*g, {1, 1, 1}, settle).SetEase(engine::Ease::InQuad);
        });
}

void LobbyManager::Pulse(GameObject* object) {
    if (!object) return;
    object->SetLocalScale({1, 1, 1});
    BumpScale(*object, 1.05f, 0.08f);
}

void LobbyManager::Celebrate(UICard* card) {
    if (!card) return;
    GameObject* anchor = nullptr;
    if (engine::Text* lvl = card->lvlTxt.get())
        anchor = &lvl->gameObject();
    else
        anchor = card->upgradeBtn.get();
    if (anchor) BumpScale(*anchor, 1.12f, 0.1f);
}

// ---- Messages --------------------------------------------------------------------------------------------------

engine::RectTransform* LobbyManager::MessageParent(engine::RectTransform* overrideParent) const {
    if (overrideParent) return overrideParent;
    if (engine::RectTransform* page = _activePageRT.get()) return page;
    if (engine::Text* gold = coinsTxt.get())
        if (engine::Canvas* canvas = engine::CanvasOf(gold->gameObject()))
            if (auto* rect = canvas->GetComponent<engine::RectTransform>()) return rect;
    return GetComponent<engine::RectTransform>();
}

void LobbyManager::ShowMessage(const std::string& message, engine::Color color, engine::RectTransform* overrideParent) {
    if (!messageTemplate) {
        runtime().log().Warning("[LobbyManager] The message template is not assigned.");
        return;
    }
    std::string text = message;
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');

    engine::RectTransform* parent = MessageParent(overrideParent);
    GameObject* instance = scene().Instantiate(*messageTemplate.root, parent ? &parent->gameObject() : nullptr);
    engine::RectTransform& rect = engine::EnsureRectTransform(*instance);
    if (parent) instance->SetParent(&parent->gameObject(), false);
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetAnchoredPosition({0, 0});
    instance->SetLocalScale({1, 1, 1});

    if (engine::Text* label = instance->GetComponentInChildren<engine::Text>(true)) {
        label->text = text;
        label->color = color;
        label->hAlign = engine::HAlign::Center;
        label->vAlign = engine::VAlign::Middle;
        label->wrap = false;
        label->overflow = engine::TextOverflow::Overflow;
        label->maxVisibleLines = 1;
        // A long message (how much of a damaged save came back, say) is drawn smaller to fit its one line.
        label->minFontSize = label->fontSize * 0.5f;
        label->outlineWidth = kMessageOutline * label->fontSize * 0.25f;
        label->outlineColor = whiteShadow;
    }

    engine::CanvasGroup* group = instance->GetComponent<engine::CanvasGroup>();
    if (!group) group = instance->AddComponent<engine::CanvasGroup>();
    group->alpha = 0;
    instance->SetLocalScale({kMessageStartScale, kMessageStartScale, kMessageStartScale});

    Ref<GameObject> inst = instance;
    Ref<engine::CanvasGroup> g = group;
    auto& tweens = engine::Tweens::Of(*this);
    const float fadeIn = std::max(0.01f, messageFadeIn);
    tweens.Value(*instance, 0.f, 1.f, fadeIn, [inst, g](float v) {
        if (engine::CanvasGroup* cg = g.get()) cg->alpha = v;
        const float s = v < 0 ? kMessageStartScale : kMessageStartScale + (1 - kMessageStartScale) * std::min(v, 1.f);
        if (GameObject* go = inst.get()) go->SetLocalScale({s, s, s});
    });
    const float delay = std::max(0.f, messageFadeIn + messageHold);
    tweens
        .Value(*instance, 1.f, 0.f, std::max(0.01f, messageFadeOut),
               [g](float v) {
                   if (engine::CanvasGroup* cg = g.get()) cg->alpha = v;
               })
        .SetDelay(delay)
        .OnComplete([this, inst] {
            if (GameObject* go = inst.get()) scene().Destroy(*go);
        });
}

std::string LobbyManager::TransactionText(const std::string& label, int delta) {
    if (delta == 0) return label;
    const long long amount = std::llabs(static_cast<long long>(delta));
    return std::string(delta > 0 ? "+" : "-") + std::to_string(amount) + "  \u2022  " + label;
}

void LobbyManager::ShowTransaction(const std::string& label, int delta, engine::Color color) {
    ShowMessage(TransactionText(label, delta), color, nullptr);
}

// ---- Buttons ---------------------------------------------------------------------------------------------------

void LobbyManager::OnClickStartButton() { engine::StartRoutine(StartBattle()); }

engine::Routine LobbyManager::StartBattle() {
    if (TutorialManager* tutorial = TutorialManager::Instance(runtime())) tutorial->PanelActive(true);
    SoundManager::PlayThrough(runtime(), SoundType::StartBattle);
    co_await engine::WaitSeconds(0.7f);
    runtime().LoadScene("Game");
}

void LobbyManager::OnClickPlay() {
    ShowMessage("Starting Level " + std::to_string(ComputeAndStoreNextLevelIndex() + 1), greenOK);
}

void LobbyManager::OnClickResetProgress() {
    SetProgress(0, 0);
    runtime().prefs().SetInt(PrefBattlesCompleted, 0);
    runtime().prefs().SetInt(PrefBattlesTotal, MatchesTotalForArena(0));
    runtime().prefs().Save();
    ShowMessage("Progress reset", greenOK);
}

void LobbyManager::OnClickAdvanceMatch() {
    AdvanceMatchProgress();
    ShowMessage("Progress advanced", greenOK);
}

// ---- Cards -----------------------------------------------------------------------------------------------------

std::vector<Ref<UICard>>* LobbyManager::CardsOf(const std::string& hero) {
    switch (HeroPosition(hero)) {
        case 0:
            return &inventorCards;
        case 1:
            return &wizardCards;
        default:
            return &samuraiCards;
    }
}

std::vector<int>* LobbyManager::UnlockPricesOf(const std::string& hero) {
    switch (HeroPosition(hero)) {
        case 0:
            return &inventorUnlockPrices;
        case 1:
            return &wizardUnlockPrices;
        default:
            return &samuraiUnlockPrices;
    }
}

const std::vector<int>* LobbyManager::UnlockPricesOf(const std::string& hero) const {
    return const_cast<LobbyManager*>(this)->UnlockPricesOf(hero);
}

void LobbyManager::EnsurePriceArrays() {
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

int LobbyManager::GetUnlockPrice(const std::string& hero, int index) const {
    const std::vector<int>* list = UnlockPricesOf(hero);
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return kUnaffordablePrice;
    return (*list)[index];
}

int LobbyManager::GetUpgradePrice(int currentLevel) const { return engine::ClampToInt(UpgradeCost(currentLevel)); }

long long LobbyManager::UpgradeCost(int currentLevel) const {
    // A card at the top level has nothing left to buy: its price is past any gold a player can hold.
    if (currentLevel == INT_MAX) return static_cast<long long>(INT_MAX) + 1;
    return static_cast<long long>(std::max(1, upgradePriceBase)) * std::max(1, currentLevel);
}

bool LobbyManager::IsUnder(const GameObject* t, const GameObject* maybeParent) {
    if (!t || !maybeParent) return false;
    for (const GameObject* g = t; g; g = g->parent())
        if (g == maybeParent) return true;
    return false;
}

engine::Text* LobbyManager::FindLabelOnButton(GameObject* buttonObject) {
    if (!buttonObject) return nullptr;
    if (GameObject* child = buttonObject->FindChild("Text"))
        if (auto* label = child->GetComponent<engine::Text>()) return label;
    return buttonObject->GetComponentInChildren<engine::Text>(true);
}

GameObject* LobbyManager::GetFirstImmediateImageChild(GameObject* buttonObject) {
    if (!buttonObject) return nullptr;
    for (GameObject* child : buttonObject->children())
        if (child->GetComponent<engine::Image>()) return child;
    return nullptr;
}

void LobbyManager::ApplyCardUnlockedVisual(UICard* card, bool usable) {
    if (!card) return;
    GameObject* button = card->upgradeBtn.get();
    GameObject* root = nullptr;
    if (button)
        root = button->parent();
    else if (engine::Text* lvl = card->lvlTxt.get())
        root = lvl->gameObject().parent();
    if (!root) return;
    GameObject* lockIcon = card->lockIcon.get();

    std::vector<engine::Image*> images;
    CollectBelow(*root, images);
    for (engine::Image* img : images) {
        if (lockIcon && &img->gameObject() == lockIcon) continue;
        if (button && IsUnder(&img->gameObject(), button)) continue;
        img->color.a = usable ? 1.f : 0.5f;
    }
    std::vector<engine::Text*> labels;
    CollectBelow(*root, labels);
    for (engine::Text* label : labels) {
        if (button && IsUnder(&label->gameObject(), button)) continue;
        label->color.a = usable ? 1.f : 0.65f;
    }
}

void LobbyManager::SetButtonAffordabilityVisual(GameObject* buttonObject, bool affordable) {
    if (!buttonObject) return;
    engine::CanvasGroup* group = buttonObject->GetComponent<engine::CanvasGroup>();
    if (!group) group = buttonObject->AddComponent<engine::CanvasGroup>();
    group->alpha = affordable ? 1.f : 0.45f;
}

void LobbyManager::ShowHeroPage(const std::string& hero) {
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    HideEveryBoard(true, true, true);

    const size_t page = static_cast<size_t>(HeroPosition(hero));
    GameObject* pageObject = page < heroSingleBoards.size() ? heroSingleBoards[page].get() : nullptr;
    if (pageObject) {
        PopOpen(pageObject);
        _activePageRT = pageObject->GetComponent<engine::RectTransform>();
    } else {
        _activePageRT.Reset();
    }

    std::vector<Ref<UICard>>* cards = CardsOf(hero);
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (cards && keys) {
        auto& p = runtime().prefs();
        const size_t n = std::min(cards->size(), keys->size());
        for (size_t i = 0; i < n; ++i) {
            UICard* card = (*cards)[i].get();
            if (!card) continue;
            const std::string& key = (*keys)[i];
            const bool unlocked = CardKeys::IsUnlocked(p, key);
            const int level = p.GetInt(LevelKey(key), 0);
            const bool usable = level > 0 && unlocked;

            SetActive(card->lockIcon, !usable);
            ApplyCardUnlockedVisual(card, usable);
            if (engine::Button* details = card->detailsBtn.get()) {
                details->RemoveAllListeners();
                details->AddListener(*this, [this, hero, i] { ShowCardDetails(hero, static_cast<int>(i)); });
            }
            if (engine::Text* lvl = card->lvlTxt.get()) {
                lvl->gameObject().SetActive(usable);
                if (usable) {
                    lvl->color.a = 1;
                    lvl->SetEnabled(true);
                    lvl->text = std::to_string(std::max(1, level));
                }
            }

            GameObject* buttonObject = card->upgradeBtn.get();
            engine::Button* button = buttonObject ? buttonObject->GetComponent<engine::Button>() : nullptr;
            engine::Text* priceLabel = FindLabelOnButton(buttonObject);
            if (!button || !priceLabel) continue;
            if (GameObject* icon = GetFirstImmediateImageChild(buttonObject)) icon->SetActive(usable);
            button->RemoveAllListeners();

            const int index = static_cast<int>(i);
            // A card at its maximum sells nothing: its button says MAX and does nothing; a card held by its
            // deck's weakest card says HELD.
            const bool maxed = usable && IsMaxedCard(key, level);
            if (maxed || (usable && IsHeldCard(hero, level))) {
                priceLabel->text = maxed ? CardInfo::MaxText : CardInfo::HeldText;
                if (GameObject* icon = GetFirstImmediateImageChild(buttonObject)) icon->SetActive(false);
                button->interactable = false;
                SetButtonAffordabilityVisual(buttonObject, false);
                continue;
            }
            // A price past the int range shows as the largest int and can never be paid.
            const long long price = usable ? UpgradeCost(level) : GetUnlockPrice(hero, index);
            const bool affordable = HasEnough(price);
            priceLabel->text = std::to_string(engine::ClampToInt(price));
            button->interactable = affordable;
            SetButtonAffordabilityVisual(buttonObject, affordable);

            Ref<GameObject> btnRef = buttonObject;
            if (usable)
                button->AddListener(*this, [this, hero, index, price, level, btnRef] {
                    BuyUpgrade(hero, index, price, level, btnRef);
                });
            else
                button->AddListener(*this, [this, hero, index, price = static_cast<int>(price), btnRef] {
                    BuyUnlock(hero, index, price, btnRef);
                });
        }
    }
    FocusButton(heroesButtonImage.get());
}

void LobbyManager::ShowCardDetails(const std::string& hero, int index) {
    CardDetails* details = cardDetails.get();
    const std::string* key = CardKeyAt(hero, index);
    if (!details || !key) return;
    const CardSO* card = runtime().assets().Find<CardSO>("card", *key);
    if (!card) {
        runtime().log().Error("[LobbyManager] No card record for the key " + *key);
        return;
    }
    auto& p = runtime().prefs();
    const int level = p.GetInt(LevelKey(*key), 0);
    const bool usable = level > 0 && CardKeys::IsUnlocked(p, *key);
    int heldAt = 0;
    std::string heldBy;
    if (usable) {
        const HeroSO* heroSO = runtime().assets().Find<HeroSO>("hero", hero);
        const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
        if (heroSO && keys && IsHeldCard(hero, level)) {
            heldAt = heroSO->FightingLevel(level, CardKeys::WeakestLevel(p, *keys));
            const std::string weakest = WeakestCardKey(hero);
            const CardSO* by = weakest.empty() ? nullptr : runtime().assets().Find<CardSO>("card", weakest);
            heldBy = by ? by->cardName : weakest;
            if (!weakest.empty() && !CardKeys::IsUnlocked(p, weakest)) heldBy = "unlock " + heldBy;
            else heldBy = "raise " + heldBy;
        }
    }
    details->Show(*card, usable ? level : 0, usable ? UpgradeCost(level) : GetUnlockPrice(hero, index),
                  JoinLevel(hero), heldAt, heldBy);
}

void LobbyManager::BuyUnlock(const std::string& hero, int index, int price, Ref<GameObject> button) {
    SoundManager::PlayThrough(runtime(), SoundType::Upgrade);
    runtime().log().Info("Upgrade");
    if (!CheckCoins(price, button.get())) return;
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    CompleteUnlock(hero, index, *key, price);
}

void LobbyManager::BuyUpgrade(const std::string& hero, int index, long long price, int level,
                              Ref<GameObject> button) {
    SoundManager::PlayThrough(runtime(), SoundType::Upgrade);
    runtime().log().Info("Dont Upgrade");
    const std::string* key = CardKeyAt(hero, index);
    if (key && (IsMaxedCard(*key, level) || IsHeldCard(hero, level))) return;
    if (!CheckCoins(price, button.get())) return;
    if (!key) return;
    // Only a price the gold covers gets here, so it fits an int.
    CompleteUpgrade(hero, index, *key, static_cast<int>(price), std::max(0, engine::SaturatingAdd(level, 1)));
}

int LobbyManager::JoinLevel(const std::string& hero) const {
    int best = 1;
    if (const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero)) {
        const auto& p = runtime().prefs();
        for (const std::string& key : *keys)
            if (CardKeys::IsUnlocked(p, key)) best = std::max(best, CardKeys::GetLevel(p, key, 0));
    }
    return best;
}

bool LobbyManager::IsHeldCard(const std::string& hero, int level) const {
    const HeroSO* heroSO = runtime().assets().Find<HeroSO>("hero", hero);
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!heroSO || !keys || heroSO->cardLead <= 0) return false;
    return heroSO->FightingLevel(engine::SaturatingAdd(level, 1), CardKeys::WeakestLevel(runtime().prefs(), *keys)) <=
           level;
}

std::string LobbyManager::WeakestCardKey(const std::string& hero) const {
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

bool LobbyManager::IsMaxedCard(const std::string& key, int level) const {
    const CardSO* card = runtime().assets().Find<CardSO>("card", key);
    return card && card->IsMaxed(level);
}

const std::string* LobbyManager::CardKeyAt(const std::string& hero, int index) const {
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (!keys || index < 0 || index >= static_cast<int>(keys->size())) return nullptr;
    return &(*keys)[static_cast<size_t>(index)];
}

bool LobbyManager::CheckCoins(long long price, GameObject* button) {
    if (HasEnough(price)) return true;
    Pulse(button);
    ShowMessage("Not enough coins!", redWarn);
    return false;
}

void LobbyManager::CompleteUnlock(const std::string& hero, int index, const std::string& key, int price) {
    // A new card joins at the level of the hero's best card, so unlocking it never weakens the deck it joins.
    int joinLevel = JoinLevel(hero);
    if (const CardSO* card = runtime().assets().Find<CardSO>("card", key); card && card->maxLevel > 0)
        joinLevel = std::min(joinLevel, card->maxLevel);  // never above the card's own maximum
    Spend(price);
    CardKeys::SetUnlocked(runtime().prefs(), key, true);
    // A level already stored (a card locked again by hand, say) is kept: an unlock never lowers it.
    CardKeys::SetLevel(runtime().prefs(), key, std::max(joinLevel, CardKeys::GetLevel(runtime().prefs(), key, 0)));
    runtime().prefs().Save();
    FinishPurchase(hero, index, "Unlocked!", price);
}

void LobbyManager::CompleteUpgrade(const std::string& hero, int index, const std::string& key, int price,
                                   int newLevel) {
    Spend(price);
    CardKeys::SetLevel(runtime().prefs(), key, newLevel);
    runtime().prefs().Save();
    FinishPurchase(hero, index, "Level Up!", price);
}

void LobbyManager::FinishPurchase(const std::string& hero, int index, const char* label, int price) {
    ShowHeroPage(hero);
    // A widget array shorter than the key list leaves that card without a widget to bump.
    std::vector<Ref<UICard>>* cards = CardsOf(hero);
    if (cards && index >= 0 && index < static_cast<int>(cards->size())) Celebrate((*cards)[index].get());
    ShowTransaction(label, -price, greenOK);
}

void LobbyManager::UnlockCard(const std::string& hero, int index) {
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    if (CardKeys::IsUnlocked(runtime().prefs(), *key)) return;
    const int price = GetUnlockPrice(hero, index);
    if (!CheckCoins(price, nullptr)) return;
    CompleteUnlock(hero, index, *key, price);
}

void LobbyManager::UpgradeCard(const std::string& hero, int index) {
    const std::string* key = CardKeyAt(hero, index);
    if (!key) return;
    if (!CardKeys::IsUnlocked(runtime().prefs(), *key)) return;
    const int level = runtime().prefs().GetInt(LevelKey(*key), 1);
    if (IsMaxedCard(*key, std::max(1, level)) || IsHeldCard(hero, std::max(1, level))) return;
    const long long price = UpgradeCost(level);
    if (!CheckCoins(price, nullptr)) return;
    CompleteUpgrade(hero, index, *key, static_cast<int>(price), engine::SaturatingAdd(std::max(1, level), 1));
}

// ---- Arenas and matches ----------------------------------------------------------------------------------------

int LobbyManager::ArenaCount() const { return matchesPerArena.empty() ? 1 : static_cast<int>(matchesPerArena.size()); }

int LobbyManager::ArenaIndex() {
    const int r = runtime().prefs().GetInt(PrefArenaIndex, 0);
    if (r >= 0 && r < ArenaCount()) return r;
    runtime().prefs().SetInt(PrefArenaIndex, 0);
    return 0;
}

void LobbyManager::SetArenaIndex(int value) {
    const int last = matchesPerArena.empty() ? 0 : std::max(0, ArenaCount() - 1);
    runtime().prefs().SetInt(PrefArenaIndex, std::clamp(value, 0, last));
    runtime().prefs().Save();
}

int LobbyManager::MatchIndex() {
    const int last = std::max(0, MatchesTotalForArena(ArenaIndex()) - 1);
    return std::clamp(runtime().prefs().GetInt(PrefMatchIndex, 0), 0, last);
}

void LobbyManager::SetMatchIndex(int value) {
    const int last = std::max(0, MatchesTotalForArena(ArenaIndex()) - 1);
    runtime().prefs().SetInt(PrefMatchIndex, std::clamp(value, 0, last));
    runtime().prefs().Save();
}

int LobbyManager::MatchesTotalForArena(int arenaIdx) const {
    if (matchesPerArena.empty()) return 10;
    const int i = std::clamp(arenaIdx, 0, static_cast<int>(matchesPerArena.size()) - 1);
    return std::max(1, matchesPerArena[i]);
}

int LobbyManager::GlobalMatchNumber() {
    if (matchesPerArena.empty()) return MatchIndex();
    const int arena = ArenaIndex();
    long long total = 0;
    for (int i = 0; i < arena && i < static_cast<int>(matchesPerArena.size()); ++i)
        total += std::max(0, matchesPerArena[i]);
    total += MatchIndex();
    return static_cast<int>(std::clamp<long long>(total, 0, INT32_MAX));
}

int LobbyManager::ComputeAndStoreNextLevelIndex() {
    const int g = GlobalMatchNumber();
    if (levelOrderByGlobalMatch.empty()) return MatchIndex();
    const int n = static_cast<int>(levelOrderByGlobalMatch.size());
    const int entry = (g < 0 || g >= n) ? levelOrderByGlobalMatch.back() : levelOrderByGlobalMatch[g];
    return std::max(0, entry);
}

void LobbyManager::AdvanceMatchProgress() {
    const int arena = ArenaIndex();
    const int total = MatchesTotalForArena(arena);
    const int m = MatchIndex();
    runtime().log().Info("[LobbyManager] Advancing match progress: Arena " + std::to_string(arena) + " Match " +
                         std::to_string(m) + " -> " + std::to_string(m + 1) + " (of " + std::to_string(total) + ")");
    int next = m + 1;
    if (next >= total) {
        const int lastArena = matchesPerArena.empty() ? 0 : ArenaCount() - 1;
        if (arena < lastArena) {
            runtime().log().Info("[LobbyManager] Advancing to the next arena.");
            SetArenaIndex(arena + 1);
        } else {
            runtime().log().Info("[LobbyManager] Reached the final arena and match. Looping back to the first arena.");
            SetArenaIndex(0);
        }
        next = 0;
    }
    SetMatchIndex(next);
    runtime().prefs().SetInt(PrefBattlesCompleted, std::max(0, GlobalMatchNumber()));
    runtime().prefs().SetInt(PrefBattlesTotal, MatchesTotalForArena(ArenaIndex()));
    runtime().prefs().Save();
    RefreshFromPrefsAndRedraw();
}

void LobbyManager::SetProgress(int arenaIdx, int matchIdx) {
    SetArenaIndex(arenaIdx);
    SetMatchIndex(matchIdx);
    RefreshFromPrefsAndRedraw();
}

void LobbyManager::UpdateArenaProgressText() {
    const std::string text =
        std::to_string(MatchIndex() + 1) + "/" + std::to_string(MatchesTotalForArena(ArenaIndex()));
    for (auto& ref : areaTxt) {
        engine::Text* label = ref.get();
        if (!label) break;
        label->text = text;
    }
}

int LobbyManager::CurrentArenaBoardIndex() {
    const int n = static_cast<int>(arenaBoards.size());
    if (n == 0) return 0;
    return (n + ArenaIndex() % n) % n;
}

void LobbyManager::UpdateArenaBoardsVisual() {
    const int target = CurrentArenaBoardIndex();
    runtime().log().Info("Target" + std::to_string(target));
    for (int i = 0; i < static_cast<int>(arenaBoards.size()); ++i) {
        GameObject* board = arenaBoards[i].get();
        if (!board) continue;
        if (i == target) {
            if (!board->activeSelf()) PopOpen(board);
        } else if (board->activeSelf()) {
            board->SetActive(false);
        }
    }
}

void LobbyManager::RefreshFromPrefsAndRedraw() {
    UpdateArenaProgressText();
    UpdateArenaBoardsVisual();
}

}  // namespace game
