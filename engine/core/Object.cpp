// SPDX-License-Identifier: MIT
#include "engine/core/Object.h"

namespace engine {

// Hands table slots to objects and takes them back, reusing the most recently freed first; the
// slot's generation, copied into the object, tells successive occupants apart.
void World::Register(Object& o) {
    uint32_t slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        slot = static_cast<uint32_t>(_slots.size());
        _slots.push_back({});
    }
    _slots[slot].obj = &o;
    o._world = this;
    o._slot = slot;
    o._gen = _slots[slot].gen;
}

void World::Unregister(Object& o) {
    if (o._world != this || o._slot >= _slots.size()) return;
    Slot& s = _slots[o._slot];
    if (s.obj != &o) return;
    s.obj = nullptr;
    ++s.gen;
    // After 4294967295 the count wraps to 0, the generation of a never-registered Object, so it
    // restarts at 1.
    if (s.gen == 0) s.gen = 1;
    _free.push_back(o._slot);
    o._world = nullptr;
}

}  // namespace engine
