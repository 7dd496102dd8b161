// SPDX-License-Identifier: MIT
// A hero's page of the lobby's shop (CardShop.h): each card widget's lock, level and button, drawn from the store.
#include "Scripts/lobby/CardShop.h"

#include <algorithm>

#include "Scripts/attacks/CardInfo.h"
#include "engine/core/Math.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {
/// Every component of type T on the object or below it, inactive objects included, depth first.
template <class T>
void CollectBelow(GameObject& root, std::vector<T*>& out) {
    // An object's own components are gathered before those of its children, and out is appended
    // to, so the caller starts with an empty vector.
    for (T* c : root.GetComponents<T>()) out.push_back(c);
    for (GameObject* child : root.children()) CollectBelow(*child, out);
}

// An empty Ref is passed over, so a widget without a lock icon still draws.
void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.get()) g->SetActive(on);
}

/// True when both are present and t is maybeParent or lies below it.
bool IsUnder(const GameObject* t, const GameObject* maybeParent) {
    // Walks up the parents from t and counts t itself, so a button is under itself; null on either
    // side gives false.
    if (!t || !maybeParent) return false;
    for (const GameObject* g = t; g; g = g->parent())
        if (g == maybeParent) return true;
    return false;
}

/// The first direct child carrying an image, or null.
GameObject* GetFirstImmediateImageChild(GameObject* buttonObject) {
    // Looks at direct children only, so an image deeper inside the button is not taken for its
    // icon.
    if (!buttonObject) return nullptr;
    for (GameObject* child : buttonObject->children())
        if (child->GetComponent<engine::Image>()) return child;
    return nullptr;
}
}  // namespace

// Redraws from the store each time and keeps no state of its own, so it can be called again after
// any change. Every listener is cleared before a new one is added; without that, a second draw
// would make one tap act twice.
void CardShop::DrawHeroCards(const std::string& hero) {
    std::vector<Ref<UICard>>* cards = CardsOf(hero);
    const std::vector<std::string>* keys = CardKeys::Find(cardPrefKeys, hero);
    if (cards && keys) {
        auto& p = runtime().prefs();
        // The shorter list sets the count, so neither the widgets nor the keys are read past their
        // end.
        const size_t n = std::min(cards->size(), keys->size());
        for (size_t i = 0; i < n; ++i) {
            UICard* card = (*cards)[i].get();
            if (!card) continue;
            const std::string& key = (*keys)[i];
            const bool unlocked = CardKeys::IsUnlocked(p, key);
            const int level = p.GetInt(CardKeys::LevelKey(key), 0);
            // Both the unlock flag and a level above 0 are needed. A card flagged unlocked but
            // stored at level 0 is drawn locked and offered at its unlock price.
            const bool usable = level > 0 && unlocked;

            SetActive(card->lockIcon, !usable);
            ApplyCardUnlockedVisual(card, usable);
            if (engine::Button* details = card->detailsBtn.get()) {
                details->RemoveAllListeners();
                // The lambda outlives this call, so hero is captured as its own copy of the
                // string, and i by value.
                details->AddListener(*this, [this, hero, i] { ShowCardDetails(hero, static_cast<int>(i)); });
            }
            if (engine::Text* lvl = card->lvlTxt.get()) {
                // The level label is hidden on a locked card. On a usable one its alpha and
                // enabled state are set again, whatever an earlier draw left.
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
            // A widget with no button or no price label keeps the lock, level and details set
            // above and is skipped for selling.
            if (!button || !priceLabel) continue;
            // The icon belongs to the upgrade offer, so a button that sells an unlock hides it.
            if (GameObject* icon = GetFirstImmediateImageChild(buttonObject)) icon->SetActive(usable);
            button->RemoveAllListeners();

            const int index = static_cast<int>(i);
            // A card at its maximum sells nothing: its button says MAX and does nothing; a card held by its
            // deck's weakest card says HELD.
            const bool maxed = usable && IsMaxedCard(key, level);
            // Only a usable card can be maxed or held; a locked one still shows its unlock price.
            // When both apply, the label below chooses MAX.
            const bool sellsNothing = maxed || (usable && IsHeldCard(hero, level));
            // MAX and HELD are no price: the coin beside the label goes with the arrow.
            if (GameObject* coin = buttonObject->FindChild("Coin")) coin->SetActive(!sellsNothing);
            if (sellsNothing) {
                priceLabel->text = maxed ? CardInfo::MaxText : CardInfo::HeldText;
                if (GameObject* icon = GetFirstImmediateImageChild(buttonObject)) icon->SetActive(false);
                // The old listeners are already gone and this path adds none, so the button is
                // inert as well as dimmed.
                button->interactable = false;
                SetButtonAffordabilityVisual(buttonObject, false);
                continue;
            }
            // A price past the int range shows as the largest int and can never be paid.
            const long long price = usable ? UpgradeCost(level) : GetUnlockPrice(hero, index);
            // Affordability is judged on the full 64-bit price, while only the label is clamped. A
            // price of 3000000000 shows as 2147483647 but is still compared as 3000000000.
            const bool affordable = HasEnough(price);
            priceLabel->text = std::to_string(engine::ClampToInt(price));
            button->interactable = affordable;
            SetButtonAffordabilityVisual(buttonObject, affordable);

            // The handler keeps the price and level seen at this draw, together with the button,
            // and passes them on to the purchase. An unlock price comes from an int, so narrowing
            // it back for BuyUnlock loses nothing.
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
}

void CardShop::SetButtonAffordabilityVisual(GameObject* buttonObject, bool affordable) {
    if (!buttonObject) return;
    engine::CanvasGroup* group = buttonObject->GetComponent<engine::CanvasGroup>();
    // The group is added on the first draw that needs it; later draws find that same one. Only the
    // look changes here, since DrawHeroCards sets interactable itself.
    if (!group) group = buttonObject->AddComponent<engine::CanvasGroup>();
    group->alpha = affordable ? 1.f : 0.45f;
}

void CardShop::ApplyCardUnlockedVisual(UICard* card, bool usable) {
    if (!card) return;
    GameObject* button = card->upgradeBtn.get();
    // The widget's root is taken as the parent of the button, or of the level label when there is
    // no button. With neither, nothing is dimmed.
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
        // The lock icon's own image keeps its alpha so that it stands out on a dimmed card. The
        // button's subtree is left out because its dimming follows the gold, not the lock.
        if (lockIcon && &img->gameObject() == lockIcon) continue;
        if (button && IsUnder(&img->gameObject(), button)) continue;
        img->color.a = usable ? 1.f : 0.5f;
    }
    std::vector<engine::Text*> labels;
    CollectBelow(*root, labels);
    for (engine::Text* label : labels) {
        if (button && IsUnder(&label->gameObject(), button)) continue;
        // Labels dim less than images, 0.65 against 0.5. Alphas are set, not multiplied, so
        // repeated draws do not fade the card further.
        label->color.a = usable ? 1.f : 0.65f;
    }
}

engine::Text* CardShop::FindLabelOnButton(GameObject* buttonObject) {
    if (!buttonObject) return nullptr;
    // A child called "Text" that has no label component falls through to the wider search, which
    // takes inactive objects too.
    if (GameObject* child = buttonObject->FindChild("Text"))
        if (auto* label = child->GetComponent<engine::Text>()) return label;
    return buttonObject->GetComponentInChildren<engine::Text>(true);
}

}  // namespace game
