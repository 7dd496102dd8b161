// SPDX-License-Identifier: MIT
#pragma once
// The rectangle of a user-interface object: placed by two anchors and a pivot inside its parent's rectangle, and the
// conversions between logical screen points and points in a rectangle.
//
// Each frame, before input and before drawing, the layout resolves every rectangle under a canvas from its parent's
// and writes the pivot's place into the object's transform, so the object's world position is always its pivot in
// canvas space. Who wins when both move: writing anchoredPosition (a tween, game code) writes the transform at once,
// and a transform moved by game code after the rectangle was laid out is taken into anchoredPosition at the next
// layout, so the last write wins. Before an object's first layout its anchoredPosition wins over its transform.
//
// The layout runs only in a frame where something it reads changed: every setter here, and the transform, active
// flag, parent, children and components of an object with a rectangle, note the change to the scene
// (GameObject::NoteUiChange). Code that lays out UI writes these through their setters, never the members.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class Canvas;

/// A rectangle in an object's own space (canvas pixels before the object's scale): bottom-left corner and size.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    /// Bottom-left corner, canvas pixels.
    constexpr Vec2 min() const { return {x, y}; }
    /// Top-right corner, canvas pixels.
    constexpr Vec2 max() const { return {x + width, y + height}; }
    /// Middle point, canvas pixels.
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Width and height, canvas pixels.
    constexpr Vec2 size() const { return {width, height}; }
    /// True when the point lies inside or on the edge.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
public:
    static void Describe(FieldTable& t);

    /// Lower-left anchor as a fraction (0..1) of the parent's rectangle.
    Vec2 anchorMin() const { return _anchorMin; }
    /// Upper-right anchor as a fraction (0..1) of the parent's rectangle.
    Vec2 anchorMax() const { return _anchorMax; }
    /// The point the rectangle is placed, scaled and rotated by, as a fraction (0..1) of its own size.
    Vec2 pivot() const { return _pivot; }
    /// The pivot's offset from the anchor reference point, canvas pixels in the parent's space.
    Vec2 anchoredPosition() const { return _anchoredPosition; }
    /// The size minus the size spanned by the anchors, canvas pixels.
    Vec2 sizeDelta() const { return _sizeDelta; }

    /// Sets the lower-left anchor (fractions of the parent) and moves the transform to match.
    void SetAnchorMin(Vec2 v);
    /// Sets the upper-right anchor (fractions of the parent) and moves the transform to match.
    void SetAnchorMax(Vec2 v);
    /// Sets both anchors at once (fractions of the parent).
    void SetAnchors(Vec2 min, Vec2 max);
    /// Sets the pivot (fractions of the own size); the anchored position is kept, so the rectangle moves.
    void SetPivot(Vec2 v);
    /// Sets the pivot's offset from the anchors (canvas pixels) and writes the transform at once.
    void SetAnchoredPosition(Vec2 v);
    /// Sets the size beyond the anchors (canvas pixels).
    void SetSizeDelta(Vec2 v);
    /// Sets the width (axis 0) or height (axis 1) in canvas pixels, keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    /// The rectangle in the object's own space (the pivot at the origin), canvas pixels, from the current values.
    UiRect rect() const;
    /// The four corners in the object's own space: bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vec3 out[4]) const;
    /// The four corners in world space (canvas space): bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 out[4]) const;
    /// The canvas this rectangle belongs to (nearest ancestor canvas, itself included), or null.
    Canvas* canvas() const;

    /// The rectangle a parent offers its children (its rect, the screen for a root canvas, else a point), in the
    /// parent's own space. False when the object has no parent and no canvas.
    static bool ParentRectOf(const GameObject& go, UiRect& out);
    /// The own rectangle from the parent's rectangle (both in their objects' spaces) and the current values.
    UiRect ResolveRect(const UiRect& parentRect) const;
    /// Where the pivot sits in the parent's space, canvas pixels.
    Vec2 PivotPositionIn(const UiRect& parentRect) const;

protected:
    bool MakesRectangle() const override { return true; }

private:
    friend class UiSystem;
    /// Every setter ends here: it marks the layout changed and writes the transform at once.
    void WriteThrough();

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchoredPosition{0, 0};
    Vec2 _sizeDelta{100, 100};

    // Layout state (not authored).
    bool _hasWritten = false;  // the transform holds what the layout last wrote
    Vec2 _lastWritten{};
};

/// The object's RectTransform, added (centred, 100 x 100) when it has none.
RectTransform& EnsureRectTransform(GameObject& go);

/// Converts a logical screen point into the rectangle's own space (canvas pixels, pivot at the origin). The camera
/// is the canvas's camera, or null for a screen-overlay canvas. False when the rectangle's placement is degenerate.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera, Vec2& local);

/// The reverse: a point in the rectangle's own space to a logical screen point, with the canvas camera or null.
Vec2 LocalPointToScreenPoint(const RectTransform& rect, Vec2 local, const Camera* camera);

/// A world point on the logical screen: through the camera, or as it is (screen-overlay space) without one.
Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);

/// A logical screen point in world space: through the camera (at z 0), or as it is without one.
Vec3 ScreenToWorldPoint(const Camera* camera, Vec2 screen);

/// True when the screen point lies on the rectangle (its own rect, through its scale and rotation).
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* camera);

/// The camera that maps the rectangle's canvas to the screen: the canvas's camera for a camera canvas, else null.
Camera* EventCameraOf(const GameObject& go);

/// The smallest screen rectangle (logical pixels) holding the rectangle's four corners, through its canvas camera.
LogicalRect ScreenRectOf(const RectTransform& rect);

}  // namespace engine
