// SPDX-License-Identifier: MIT
#pragma once
// A picture from data/art and its size in world units; sprites are assets named "sprite:<path under data/art>".
#include <string>

#include "engine/core/Math.h"

namespace engine {

class AssetDb;

struct Sprite {
    std::string image;      // path under data/art without extension, e.g. "cards/inv_bee"
    std::string file;       // the file found for it
    Vec2 pixelSize{};       // the art's own size (SVG width/height, PNG pixels)
    Vec2 size{};            // world units at scale 1 (pixel size / pixels per unit)
};

/// Art pixels per world unit at scale 1.
constexpr float kPixelsPerUnit = 200.f;

/// Declares the "sprite" asset kind: names resolve to files under <dataDir>/art (.svg, then .png).
void RegisterSpriteKind(AssetDb& assets, const std::string& dataDir);

/// Reads the header of every .svg and .png under <dataDir>/art (no window, no rasterising); throws a DataError
/// naming the first file that is not a readable image of a sensible size.
void CheckArtFiles(const std::string& dataDir);

/// Declares resource paths ("Sprites/Hero/Wizard") as aliases of sprites, read from <dataDir>/resources.json.
void RegisterResources(AssetDb& assets, const std::string& dataDir);

/// The sprite a resource path names, or null (the game's "load a sprite resource by path").
const Sprite* LoadSpriteResource(const AssetDb& assets, const std::string& resourcePath);

}  // namespace engine
