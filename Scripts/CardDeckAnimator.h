#pragma once
// A hero's deck: plays its shuffle loop, draws a card per loop and fires it.
#include "engine/core/Component.h"

namespace game {

class CardDeckAnimator : public engine::Component {
public:
    /// The three decks, in the fixed hero order.
    enum class DeckType { Inventor = 0, Wizard = 1, Samurai = 2 };

    static void Describe(engine::FieldTable& t);
    DeckType deckType = DeckType::Inventor;
};

}  // namespace game
