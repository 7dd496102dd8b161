#include "Scripts/Registry.h"

namespace game {
void RegisterGameTypes(engine::TypeRegistry&) {}
}  // namespace game
