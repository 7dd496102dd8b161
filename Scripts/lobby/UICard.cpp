// SPDX-License-Identifier: MIT
#include "Scripts/lobby/UICard.h"

#include "Scripts/attacks/CardSO.h"
#include "engine/core/FieldTraits.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// Fills a card widget with one card's artwork and name; the lock, level and upgrade parts are only
// registered here as fields.
void UICard::Describe(engine::FieldTable& t) {
    t.Add("lockIcon", &UICard::lockIcon);
    t.Add("lvlTxt", &UICard::lvlTxt);
    t.Add("upgradeBtn", &UICard::upgradeBtn);
    t.Add("detailsBtn", &UICard::detailsBtn);
    t.Add("nameTxt", &UICard::nameTxt);
}

void UICard::ShowCard(const CardSO& card, const std::string& key) {
    gameObject().SetName("Card_" + key);
    // The artwork goes on the Image of the details button's own object. Each part is optional: one
    // that is not set is skipped.
    if (engine::Button* picture = detailsBtn.get())
        if (engine::Image* art = picture->gameObject().GetComponent<engine::Image>()) art->sprite = card.artwork;
    if (engine::Text* name = nameTxt.get()) name->text = card.cardName;
}

}  // namespace game
