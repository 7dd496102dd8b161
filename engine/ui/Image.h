// SPDX-License-Identifier: MIT
#pragma once
// A user-interface picture: a sprite (or a plain colour) stretched over its rectangle, nine-sliced for panels, or
// cut from the left for bars.
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

/// Simple stretches the picture; Sliced keeps the corners (`border` art pixels) and stretches edges and centre;
/// Filled shows the left `fillAmount` of the picture.
enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
public:
    static void Describe(FieldTable& t);

    /// The picture; none draws a solid rectangle in `color`.
    Asset<Sprite> sprite;
    ImageType imageType = ImageType::Simple;
    /// Nine-slice border on all four sides, art pixels (Sliced).
    float border = 0;
    /// Screen pixels per art pixel of the border (Sliced): smaller corners on small buttons.
    float borderScale = 1;
    /// Fit the picture inside the rectangle keeping its proportions (Simple, Filled).
    bool preserveAspect = false;
    /// Shown part from the left, 0..1 (Filled).
    float fillAmount = 1;

    /// Appends the image quad: tinted, clipped, skipped when invisible or outside the clip.
    void Paint(DrawList& list, const PaintContext& ctx) const override;
    /// The rectangle the picture covers inside `rect` (own space) after preserveAspect and the fill.
    UiRect DrawnRect(const UiRect& rect) const;
};

}  // namespace engine
