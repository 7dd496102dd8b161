#pragma once
// A hero's deck: plays its shuffle loop, draws a card per loop and fires it at the stop frame.
#include <vector>

#include "Scripts/CardSO.h"
#include "engine/core/Component.h"

namespace game {

class CardDeckAnimator : public engine::Component {
public:
    /// The three decks, in the fixed hero order.
    enum class DeckType { Inventor = 0, Wizard = 1, Samurai = 2 };

    static void Describe(engine::FieldTable& t);
    DeckType deckType = DeckType::Inventor;
    std::vector<engine::Asset<CardSO>> cards;

    /// Keeps cycling but fires nothing until ResumeFiring.
    void PauseFiring() { _externalPause = true; }
    void ResumeFiring() { _externalPause = false; }
    bool IsFiringPaused() const { return _externalPause; }
    /// Shortens the cooldown by percent per cent.
    void ReduceShuffleDelay(int percent);
    /// Replaces the deck's cards (an empty list fires nothing).
    void ApplyCardsList(const std::vector<engine::Asset<CardSO>>& list);

protected:
    bool _externalPause = false;
};

}  // namespace game
