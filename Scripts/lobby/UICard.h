// SPDX-License-Identifier: MIT
#pragma once
// One card widget on a hero page of the lobby: its lock symbol, level number, unlock-or-upgrade button, and the
// picture that opens its details.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Text;
}

namespace game {

class CardSO;

/// Sits on the root of a card widget (the parent of its button), so the lobby's card arrays can name each widget.
class UICard : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> lockIcon;    // shown while the card is locked
    engine::Ref<engine::Text> lvlTxt;            // the level number, shown while unlocked
    engine::Ref<engine::GameObject> upgradeBtn;  // button, price label and (first child with an image) upgrade icon
    engine::Ref<engine::Button> detailsBtn;      // the card's picture: a tap opens the card's details
    engine::Ref<engine::Text> nameTxt;           // the card's name

    /// Shows this card: its artwork on the picture, its name, and "Card_" + its key as the widget's name.
    void ShowCard(const CardSO& card, const std::string& key);
};

}  // namespace game
