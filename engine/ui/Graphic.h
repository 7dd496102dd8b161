// SPDX-License-Identifier: MIT
#pragma once
// Base of everything a canvas draws (images and labels): a colour with alpha and whether it catches taps.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class TextMeasurer;

/// What a graphic needs to paint itself this frame.
struct PaintContext {
    Affine toScreen;  ///< the object's own space to logical screen pixels
    UiRect rect;      ///< the object's rectangle in its own space
    Color tint;       ///< multiplies the graphic's colour: group alpha and the button state look
    std::optional<LogicalRect> clip;  ///< the scroll view or mask the graphic lies in
    const TextMeasurer* measurer = nullptr;
};

/// Colours multiplied channel by channel.
constexpr Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

class Graphic : public Component {
public:
    /// Authored fields shared by every graphic: color, raycastTarget.
    static void Describe(FieldTable& t);

    Color color;
    /// True when the graphic catches taps over its rectangle (alpha does not matter).
    bool raycastTarget = true;

    /// Alpha shortcut (0..1).
    void SetAlpha(float a) { color.a = a; }
    /// Appends this graphic's draw commands for the frame.
    virtual void Paint(DrawList& list, const PaintContext& ctx) const = 0;
};

/// The centre, size (logical pixels), rotation (degrees) and mirroring of a rectangle drawn through a placement.
struct ScreenQuad {
    Vec2 center, size;
    float rotation = 0;
    bool mirrored = false;
    float scaleX = 1, scaleY = 1;  ///< screen pixels per own-space pixel along each axis
};
/// Where a rectangle in an object's own space lands on the screen.
ScreenQuad ToScreenQuad(const Affine& toScreen, const UiRect& r);
/// The axis-aligned screen bounds of a rectangle drawn through a placement, logical pixels.
LogicalRect ScreenBounds(const Affine& toScreen, const UiRect& r);
/// True when two screen rectangles overlap (touching edges count).
bool Overlaps(const LogicalRect& a, const LogicalRect& b);
/// The overlap of two screen rectangles (zero size when they do not meet).
LogicalRect Intersect(const LogicalRect& a, const LogicalRect& b);

}  // namespace engine
