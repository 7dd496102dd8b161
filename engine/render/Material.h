// SPDX-License-Identifier: MIT
#pragma once
// A material shared by every renderer that uses it: a main texture ("_BaseMap") with its scale and offset ("_BaseMap_ST").
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace engine {

class Material {
public:
    static void Describe(FieldTable& t);

    Asset<Sprite> mainTexture;
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};
    Color color;

    /// Sets a texture property; the main texture is "_BaseMap" (or "_MainTex").
    void SetTexture(const std::string& property, const Sprite* sprite);
    const Sprite* GetTexture(const std::string& property) const;
    /// Sets a four-float property; "_BaseMap_ST" is (scale x, scale y, offset x, offset y).
    void SetVector(const std::string& property, float x, float y, float z, float w);
};

}  // namespace engine
