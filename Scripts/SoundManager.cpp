#include "Scripts/SoundManager.h"

#include "engine/core/FieldTraits.h"

namespace game {

void SoundManager::Describe(engine::FieldTable&) {}

}  // namespace game
