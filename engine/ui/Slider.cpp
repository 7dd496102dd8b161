// SPDX-License-Identifier: MIT
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTraits.h"

namespace engine {

// Keeps a number within a range and shows it by moving the horizontal anchors of two rectangles.
// Describe exposes the raw _value, so Awake passes it through SetValue to bring it into range, and
// value() clamps again on reading because the public bounds can change later.
void Slider::Describe(FieldTable& t) {
    t.Add("minValue", &Slider::minValue);
    t.Add("maxValue", &Slider::maxValue);
    t.Add("wholeNumbers", &Slider::wholeNumbers);
    t.Add("value", &Slider::_value);
    t.Add("fillRect", &Slider::fillRect);
    t.Add("handleRect", &Slider::handleRect);
    t.Add("interactable", &Slider::interactable);
}

void Slider::Awake() { SetValue(_value); }

float Slider::Clamp(float v) const {
    if (!(maxValue > minValue)) return minValue;
    if (std::isnan(v)) v = minValue;
    v = std::clamp(v, minValue, maxValue);
    // Rounding can leave the range, so the result is clamped to the whole numbers inside it: with
    // 0..2.6, 2.6 rounds to 3 and ends as 2.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(minValue), std::floor(maxValue));
    return v;
}

float Slider::value() const { return Clamp(_value); }

void Slider::SetValue(float v) {
    _value = Clamp(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (!(maxValue > minValue)) return 0;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) t = 0;
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.f, 1.f));
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        Vec2 amin = f->anchorMin(), amax = f->anchorMax();
        // The setter is called only when an anchor differs, so an unchanged value writes nothing.
        if (amin.x != 0 || amax.x != t) f->SetAnchors({0, amin.y}, {t, amax.y});
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 amin = h->anchorMin(), amax = h->anchorMax();
        if (amin.x != t || amax.x != t) h->SetAnchors({t, amin.y}, {t, amax.y});
    }
}

}  // namespace engine
