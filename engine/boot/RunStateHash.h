// SPDX-License-Identifier: MIT
#pragma once
// The state hash of a run: the live scene, the game's own part, the time scale and the saved progress.
#include <cstdint>

#include "engine/core/StateHash.h"

namespace engine {

class Runtime;

/// The hash of the live scene's objects (path, own and hierarchy active flags, and, for objects outside the user
/// interface, the world position), the game's part, the time scale and every key and value of the store.
/// Objects are taken in creation order; waiting-to-be-destroyed objects are left out.
uint64_t StateHash(Runtime& rt, const StateHashPart& gamePart = {});

}  // namespace engine
