#include "Scripts/CardDeckAnimator.h"

#include "engine/core/FieldTraits.h"

namespace game {

void CardDeckAnimator::Describe(engine::FieldTable& t) {
    t.Add("deckType", &CardDeckAnimator::deckType);
    t.Add("cards", &CardDeckAnimator::cards);
}

// Placeholders until the deck's firing cycle lands.
void CardDeckAnimator::ReduceShuffleDelay(int) {}
void CardDeckAnimator::ApplyCardsList(const std::vector<engine::Asset<CardSO>>& list) { cards = list; }

}  // namespace game
