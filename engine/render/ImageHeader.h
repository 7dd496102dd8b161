// SPDX-License-Identifier: MIT
#pragma once
// Reads the size of an SVG or PNG from its header alone, with no window and no rasterising.
#include <string>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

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
/// The most elements an SVG may hold, and its largest size: the game's own art has at most a few hundred elements,
/// and a picture past these would take seconds to rasterise in the frame that first shows it.
constexpr int kMaxSvgElements = 1000;
constexpr size_t kMaxSvgBytes = 1u << 20;
/// Checks the whole text of an SVG: well-formed XML (every element closed in order, quoted attributes, comments and
/// sections ended) of at most kMaxSvgElements elements, so a body that would draw blank or take seconds is refused
/// at start-up with its line. Never throws.
HeaderCheck CheckSvgBody(std::string_view text);
/// Reads only the first bytes of an .svg or .png file (by its extension). Never throws.
ImageHeader ReadImageHeader(const std::string& path);

}  // namespace engine
