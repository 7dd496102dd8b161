// SPDX-License-Identifier: MIT
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"

namespace engine {

// Turns a sprite or a plain colour into one quad for the draw list. Paint tints it, asks DrawnRect
// for the covered area, drops what is invisible or outside the clip, then maps the rest to the
// screen and sets its texture range or nine-slice.
void Image::Describe(FieldTable& t) {
    Graphic::Describe(t);
    t.Add("sprite", &Image::sprite);
    t.Add("imageType", &Image::imageType);
    t.Add("border", &Image::border);
    t.Add("borderScale", &Image::borderScale);
    t.Add("preserveAspect", &Image::preserveAspect);
    t.Add("fillAmount", &Image::fillAmount);
}

UiRect Image::DrawnRect(const UiRect& rect) const {
    UiRect r = rect;
    const Sprite* s = sprite.get();
    if (preserveAspect && imageType != ImageType::Sliced && s && s->pixelSize.x > 0 && s->pixelSize.y > 0 && r.width > 0 &&
        r.height > 0) {
        float art = s->pixelSize.x / s->pixelSize.y;
        float box = r.width / r.height;
        // Art wider than the box keeps the full width and is centred vertically: 200x100 art in a
        // 100x100 box gets height 50 and y raised by 25.
        if (art > box) {
            float h = r.width / art;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        } else {
            float w = r.height * art;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        }
    }
    // Comes after the aspect fit, so the fraction is of the fitted picture; the left edge stays
    // put.
    if (imageType == ImageType::Filled) r.width *= std::clamp(fillAmount, 0.f, 1.f);
    return r;
}

void Image::Paint(DrawList& list, const PaintContext& ctx) const {
    Color c = color * ctx.tint;
    if (c.a <= 0.001f) return;
    UiRect r = DrawnRect(ctx.rect);
    if (r.width <= 0 || r.height <= 0) return;
    if (ctx.clip && !Overlaps(*ctx.clip, ScreenBounds(ctx.toScreen, r))) return;
    const Sprite* s = sprite.get();
    ScreenQuad sq = ToScreenQuad(ctx.toScreen, r);
    QuadCommand q;
    q.image = s ? s->image : std::string();
    q.center = sq.center;
    q.size = sq.size;
    q.rotation = sq.rotation;
    q.tint = c;
    // The same clamped fraction that narrowed the rectangle, so the picture is cut, not squeezed.
    if (imageType == ImageType::Filled) q.uv.u1 = std::clamp(fillAmount, 0.f, 1.f);
    // Rotation cannot express a flip, so the vertical texture range is swapped instead.
    if (sq.mirrored) std::swap(q.uv.v0, q.uv.v1);
    if (imageType == ImageType::Sliced && s && border > 0 && s->pixelSize.x > 0 && s->pixelSize.y > 0) {
        float b = border * std::max(0.f, borderScale);
        // Texture fractions use the unscaled border, at most half the art so opposite borders
        // cannot cross: 20 on 100-pixel art gives 0.2.
        float fx = std::min(0.5f, border / s->pixelSize.x), fy = std::min(0.5f, border / s->pixelSize.y);
        q.nineSlice = NineSlice{b * sq.scaleX, b * sq.scaleX, b * sq.scaleY, b * sq.scaleY, fx, fx, fy, fy};
    }
    q.clip = ctx.clip;
    list.Add(std::move(q));
}

}  // namespace engine
