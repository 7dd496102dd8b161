// SPDX-License-Identifier: MIT
#pragma once
// Reads a PNG (or any image SDL_image knows) into plain RGBA bytes, e.g. to check a saved screenshot. The size of
// an SVG or PNG from its header alone is read in engine/render/ImageHeader.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/ImageHeader.h"

#include "engine/core/Fields.h"

namespace engine {

/// A decoded image: rows top to bottom, four bytes (r, g, b, a) a pixel.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    /// The pixel at column x, row y (row 0 at the top); transparent black outside the image.
    Pixel At(int x, int y) const;
};

/// Decodes an image file; false (and an empty image) when it cannot be read.
bool LoadRgbaImage(const std::string& path, RgbaImage& out, std::string* error = nullptr);

}  // namespace engine
