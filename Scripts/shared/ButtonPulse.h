// SPDX-License-Identifier: MIT
#pragma once
// Makes its object grow and shrink without end, inviting a press.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ButtonPulse : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    float scaleUp = 1.2f;      // peak scale as a factor of the object's own scale
    float pulseSpeed = 0.5f;   // seconds of one grow (and of one shrink)
    engine::Vec3 originalScale{1, 1, 1};  // captured when the pulse starts

    void Start() override;
};

}  // namespace game
