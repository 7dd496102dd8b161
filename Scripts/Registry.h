// SPDX-License-Identifier: MIT
#pragma once
// The one list of the game's component and record types.
namespace engine { class TypeRegistry; }

namespace game {
/// Registers every game component, record, enumeration and asset kind.
void RegisterGameTypes(engine::TypeRegistry& registry);
}  // namespace game
