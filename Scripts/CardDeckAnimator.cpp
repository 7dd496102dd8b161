#include "Scripts/CardDeckAnimator.h"

#include "engine/core/FieldTraits.h"

namespace game {

void CardDeckAnimator::Describe(engine::FieldTable& t) { t.Add("deckType", &CardDeckAnimator::deckType); }

}  // namespace game
