// SPDX-License-Identifier: MIT
#include "engine/render/SpriteRenderer.h"

#include "engine/core/FieldTraits.h"

namespace engine {

// Lists the renderer's settings for the field table and works out how large its picture is before
// the object's scale.
void SpriteRenderer::Describe(FieldTable& t) {
    t.Add("sprite", &SpriteRenderer::sprite);
    t.Add("color", &SpriteRenderer::color);
    t.Add("flipX", &SpriteRenderer::flipX);
    t.Add("flipY", &SpriteRenderer::flipY);
    t.Add("sortingOrder", &SpriteRenderer::sortingOrder);
    t.Add("size", &SpriteRenderer::size);
    t.Add("slicedBorder", &SpriteRenderer::slicedBorder);
    t.Add("material", &SpriteRenderer::material);
}

Vec2 SpriteRenderer::DrawSize() const {
    // Both sides must be above zero to count: {3, 0} falls back to the picture's own size.
    if (size.x > 0 && size.y > 0) return size;
    const Sprite* s = material && material->mainTexture ? material->mainTexture.get() : sprite.get();
    return s ? s->size : Vec2{};
}

}  // namespace engine
