#pragma once
// One card widget on a hero page of the lobby: its lock symbol, level number and unlock-or-upgrade button.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class Text;
}

namespace game {

/// Sits on the root of a card widget (the parent of its button), so the lobby's card arrays can name each widget.
class UICard : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> lockIcon;    // shown while the card is locked
    engine::Ref<engine::Text> lvlTxt;            // the level number, shown while unlocked
    engine::Ref<engine::GameObject> upgradeBtn;  // button, price label and (first child with an image) upgrade icon
};

}  // namespace game
