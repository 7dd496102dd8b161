// SPDX-License-Identifier: MIT
#pragma once
// Draws a sprite (or a shared material's texture) at its object's place in the world.
#include "engine/core/Component.h"
#include "engine/core/Assets.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    static void Describe(FieldTable& t);

    Asset<Sprite> sprite;
    Color color;
    bool flipX = false;
    bool flipY = false;
    int sortingOrder = 0;      // drawn after lower orders; within an order, back to front by Z
    Vec2 size{0, 0};           // world units at scale 1; zero uses the sprite's own size
    float slicedBorder = 0;    // nine-slice border in art pixels (0 = plain)
    Asset<Material> material;  // when set, its texture, scale and offset are drawn instead of the sprite

    /// Alpha shortcut.
    void SetAlpha(float a) { color.a = a; }
    /// World size drawn at scale 1.
    Vec2 DrawSize() const;
};

}  // namespace engine
