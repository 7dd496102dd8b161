// SPDX-License-Identifier: MIT
#include "engine/render/Material.h"

#include "engine/core/FieldTraits.h"

namespace engine {

// Holds one texture with its tint, scale and offset, and lets callers set the texture and its
// mapping by property name. The setters ignore other names, and GetTexture answers them with null.
void Material::Describe(FieldTable& t) {
    t.Add("mainTexture", &Material::mainTexture);
    t.Add("textureScale", &Material::textureScale);
    t.Add("textureOffset", &Material::textureOffset);
    t.Add("color", &Material::color);
}

void Material::SetTexture(const std::string& property, const Sprite* sprite) {
    if (property == "_BaseMap" || property == "_MainTex") mainTexture = Asset<Sprite>(const_cast<Sprite*>(sprite));
}

const Sprite* Material::GetTexture(const std::string& property) const {
    return property == "_BaseMap" || property == "_MainTex" ? mainTexture.get() : nullptr;
}

void Material::SetVector(const std::string& property, float x, float y, float z, float w) {
    if (property == "_BaseMap_ST" || property == "_MainTex_ST") {
        // (2, 1, 0.5, 0) sets scale 2 x 1 and offset 0.5, 0.
        textureScale = {x, y};
        textureOffset = {z, w};
    }
}

}  // namespace engine
