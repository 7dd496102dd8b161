// SPDX-License-Identifier: MIT
#pragma once
// The lobby's card details: a card's name and picture, its damage, its volley now and at the next level, and what
// the next level costs.
#include "Scripts/attacks/CardSO.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class CardDetails : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> board;  // the panel with its backdrop; shown while its own flag is on
    engine::Ref<engine::Text> nameTxt;
    engine::Ref<engine::Image> art;
    /// The card's name on the name plate of its picture (the plate is part of the artwork, drawn empty).
    engine::Ref<engine::Text> plateTxt;
    engine::Ref<engine::Text> damageTxt;
    engine::Ref<engine::Text> volleyTxt;      // at the card's level
    engine::Ref<engine::Text> nextVolleyTxt;  // at the next level, with what it adds
    engine::Ref<engine::Text> priceTxt;       // the price of the next level (or of the unlock)

    /// Shows the card at its saved level (0: locked) with the price of the next level (the unlock price while
    /// locked); a locked card is told at joinLevel, the level it is unlocked at.
    /// heldAt > 0: the card fights at that level, held by its deck's weakest card; heldBy says what lifts it
    /// ("raise Fire Bomb").
    void Show(const CardSO& card, int level, long long nextPrice, int joinLevel = 1, int heldAt = 0,
              const std::string& heldBy = {});
    /// Hides the panel.
    void Close();
    /// True while the panel shows.
    bool IsShowing() const;
};

}  // namespace game
