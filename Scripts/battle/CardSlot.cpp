// SPDX-License-Identifier: MIT
#include "Scripts/battle/CardSlot.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

// Instantiates a template at the slot's position again and again while the slot has children. The
// child-change callback owns the routine's handle, whose set or unset state decides whether to
// start or stop.
void CardSlot::Describe(engine::FieldTable& t) {
    t.Add("bulletTemplate", &CardSlot::bulletTemplate);
    t.Add("fireInterval", &CardSlot::fireInterval).Range(0, 60);
    t.Add("heroName", &CardSlot::heroName);
}

void CardSlot::Awake() {
    if (heroName.empty()) gameObject().SetActive(false);
}

void CardSlot::OnTransformChildrenChanged() {
    if (!gameObject().activeSelf()) return;
    const bool hasChildren = gameObject().childCount() > 0;
    if (hasChildren && !_fireRoutine.IsSet()) {
        _fireRoutine = engine::StartRoutine(FireRoutine());
    } else if (!hasChildren && _fireRoutine.IsSet()) {
        engine::StopRoutine(_fireRoutine);
        // The cleared handle lets the next first child start a new routine.
        _fireRoutine = {};
    }
}

engine::Routine CardSlot::FireRoutine() {
    // Tested before the loop, so the error is logged once per start, not at each shot.
    if (!bulletTemplate)
        runtime().log().Error("[CardSlot] '" + gameObject().name() + "' holds a card but has no bulletTemplate; it fires nothing");
    while (true) {
        if (engine::GameObject* source = bulletTemplate.root)
            scene().Instantiate(*source, gameObject().position(), 0.f);
        // The interval is read on each pass, so a change counts from the next wait.
        co_await engine::WaitSeconds(fireInterval);
    }
}

}  // namespace game
