// SPDX-License-Identifier: MIT
#pragma once
// The lobby's lasting notices from the program around the game (the browser page): a line that stays while the
// progress is not being kept, and a "New version: tap to update" button while a new version waits. Neither shows on
// the desktop, nor in a battle.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace game {

class PageNotices : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> unsavedNotice;  // shown while the progress is not being kept
    engine::Ref<engine::GameObject> updateButton;   // a Button: shown while a new version waits; a tap starts it

    void Start() override;
    void Update() override;
};

}  // namespace game
