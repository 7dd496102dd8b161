#pragma once
// Reads a PNG (or any image SDL_image knows) into plain RGBA bytes, e.g. to check a saved screenshot; and reads the
// size of an SVG or PNG from its header alone, with no window and no rasterising.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

/// The longest side, in the art's own pixels, an image header may declare.
constexpr float kMaxArtSide = 16384.f;

/// What an image's header tells without decoding it: its own size, or where it is wrong and what was expected.
struct ImageHeader : HeaderCheck {
    float width = 0, height = 0;  // SVG: width and height (each falling back to the viewBox); PNG: pixels
};

/// Reads the root element of an SVG text: an <svg> element (after any XML declaration, comments and DOCTYPE) whose
/// width and height, or else viewBox, give a size above 0 and at most kMaxArtSide. Never throws.
ImageHeader ReadSvgHeader(std::string_view text);
/// Reads a PNG's signature and IHDR chunk. Never throws.
ImageHeader ReadPngHeader(std::string_view bytes);
/// Reads only the first bytes of an .svg or .png file (by its extension). Never throws.
ImageHeader ReadImageHeader(const std::string& path);

}  // namespace engine
