// SPDX-License-Identifier: MIT
#pragma once
// Shows and hides the lobby's small panels (settings, card details): a quick pop in, gone at once on close.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class PopPanel {
public:
    /// Plays the click, turns the panel on and pops it in from 90 % (scaled time, on the owner's tweens).
    static void Show(engine::Component& owner, engine::GameObject* panel);
    /// Plays the click and turns the panel off.
    static void Hide(engine::Component& owner, engine::GameObject* panel);
};

}  // namespace game
