// SPDX-License-Identifier: MIT
#pragma once
// A slot that fires an object template on a fixed interval for as long as it holds at least one child object.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Assets.h"
#include "engine/routine/Routine.h"

namespace game {

class CardSlot : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::TemplateRef bulletTemplate;  // what is instantiated at each shot
    float fireInterval = 1.0f;           // seconds of scaled time between two shots
    std::string heroName;                // the hero the slot belongs to; a slot without one switches itself off

    /// A slot that belongs to no hero deactivates its object.
    void Awake() override;
    /// Starts firing when the first child arrives, stops when the last one leaves (while the slot is active).
    void OnTransformChildrenChanged() override;
    /// True while the fire routine runs.
    bool IsFiring() const { return _fireRoutine.IsSet(); }

    /// Shoots at once, then every fireInterval seconds of scaled time, for ever.
    engine::Routine FireRoutine();

private:
    engine::RoutineHandle _fireRoutine;
};

}  // namespace game
