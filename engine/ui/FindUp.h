// SPDX-License-Identifier: MIT
#pragma once
// The nearest enabled component of a type at or above an object: what a tap on it presses, scrolls or slides.
#include "engine/core/GameObject.h"

namespace engine {

template <class T>
T* FindUp(GameObject* go) {
    for (GameObject* g = go; g; g = g->parent())
        for (auto* c : g->GetComponents<T>())
            if (c->enabled()) return c;
    return nullptr;
}

}  // namespace engine
