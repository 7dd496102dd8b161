// SPDX-License-Identifier: MIT
#pragma once
// A vertical scroll view: its content rectangle moves up and down inside a viewport that clips it, by dragging
// (press, move, release, with a glide afterwards) or the mouse wheel, always kept within the content's bounds.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Component {
public:
    static void Describe(FieldTable& t);

    /// The moving rectangle (usually a child of the viewport, anchored at its top).
    Ref<RectTransform> content;
    /// The visible window; drawing below it is clipped to it. The scroll view's own rectangle when not set.
    Ref<RectTransform> viewport;
    /// Keep gliding after a drag is released.
    bool inertia = true;
    /// Fraction of the glide speed left after one second.
    float decelerationRate = 0.135f;
    /// Canvas pixels moved per wheel step.
    float scrollSensitivity = 60;

    /// The viewport in use (viewport, else this object's rectangle), or null.
    RectTransform* ViewportRect() const;
    /// 1 with the content's top at the viewport's top, 0 with its bottom at the viewport's bottom.
    float verticalNormalizedPosition() const;
    /// Scrolls to a fraction of the scroll range (clamped to 0..1).
    void SetVerticalNormalizedPosition(float t);
    /// Moves the content by dy canvas pixels of its parent (positive = up), then keeps it within bounds.
    void ScrollBy(float dy);
    /// Moves the content back within bounds: a content taller than the viewport covers it, a shorter one sits at
    /// its top. Returns true when it moved.
    bool Clamp();
    /// The glide speed, canvas pixels per second (positive = content moving up).
    float velocity() const { return _velocity; }
    /// Stops any glide.
    void StopMovement() { _velocity = 0; }

private:
    friend class UiSystem;
    /// The content's and the viewport's vertical spans in the content's parent space: false without content.
    bool Spans(float& contentBottom, float& contentTop, float& viewBottom, float& viewTop) const;
    float _velocity = 0;
};

/// Clips the drawing and the taps of everything below the object to its rectangle.
class RectMask2D : public Component {
public:
    static void Describe(FieldTable& t);
};

}  // namespace engine
