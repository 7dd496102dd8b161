// SPDX-License-Identifier: MIT
#include "Scripts/shared/ButtonPulse.h"

#include "engine/core/FieldTraits.h"
#include "engine/tween/Tween.h"

namespace game {

// Runs one endless back-and-forth scale tween, set up in Start from the two registered fields.
void ButtonPulse::Describe(engine::FieldTable& t) {
    t.Add("scaleUp", &ButtonPulse::scaleUp);
    t.Add("pulseSpeed", &ButtonPulse::pulseSpeed);
}

void ButtonPulse::Start() {
    // Read before the tween changes it, so the peak is relative: a scale of 2 with scaleUp 1.2
    // peaks at 2.4.
    originalScale = gameObject().localScale();
    engine::Tweens::Of(*this)
        .Scale(gameObject(), originalScale * scaleUp, pulseSpeed)
        .SetEase(engine::Ease::InOutSine)
        .PingPong();
}

}  // namespace game
