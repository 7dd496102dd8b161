// SPDX-License-Identifier: MIT
#include "Scripts/lobby/UICard.h"

#include "engine/core/FieldTraits.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

void UICard::Describe(engine::FieldTable& t) {
    t.Add("lockIcon", &UICard::lockIcon);
    t.Add("lvlTxt", &UICard::lvlTxt);
    t.Add("upgradeBtn", &UICard::upgradeBtn);
    t.Add("detailsBtn", &UICard::detailsBtn);
}

}  // namespace game
