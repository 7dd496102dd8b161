// SPDX-License-Identifier: MIT
#pragma once
// A bar showing a value in a range: the fill rectangle's right anchor follows the value, an optional handle sits at
// it, and an interactable slider follows the pointer while pressed.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Slider : public Component {
public:
    static void Describe(FieldTable& t);

    float minValue = 0;
    float maxValue = 1;
    /// Values are rounded to whole numbers.
    bool wholeNumbers = false;
    /// Its anchors span 0..normalized value horizontally inside its parent.
    Ref<RectTransform> fillRect;
    /// Its anchors sit at the normalized value horizontally (optional).
    Ref<RectTransform> handleRect;
    /// True lets the player drag the value.
    bool interactable = false;

    void Awake() override;

    /// The value, always within [minValue, maxValue] (an inverted range reads as minValue).
    float value() const;
    /// Sets the value clamped to the range (rounded when wholeNumbers) and moves the fill and the handle.
    void SetValue(float v);
    /// The value as a fraction of the range, 0..1 (0 for an empty range).
    float normalizedValue() const;
    /// Sets the value from a fraction of the range (clamped to 0..1).
    void SetNormalizedValue(float t);
    /// Puts the fill's and handle's anchors at the current value.
    void UpdateVisuals();

private:
    float Clamp(float v) const;
    float _value = 0;
};

}  // namespace engine
