// SPDX-License-Identifier: MIT
#pragma once
// One frame's paint commands (sprite quads and text labels) in logical screen pixels, drawn first to last.
//
// The logical screen is 1080x1920 pixels with the origin at the bottom left and y up, whatever the window size;
// the presenter maps it onto the window with letterbox bars. Nothing here knows about SDL.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// An axis-aligned rectangle in logical pixels: bottom-left corner (x, y) and size (w, h).
struct LogicalRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const LogicalRect&) const = default;
    /// True when the point lies inside or on the edge.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

/// A region of a texture in 0..1 fractions, v = 0 at the image's bottom edge and 1 at its top (y up, like the
/// screen). u0 > u1 mirrors left-right, v0 > v1 mirrors top-bottom; values beyond 0..1 repeat the image (tiling).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    constexpr bool operator==(const UvRect&) const = default;
};

/// Nine-slice borders: the corners keep their size, the edges stretch along one axis, the centre along both.
struct NineSlice {
    /// Border widths on the destination, logical pixels (scaled down together when the quad is smaller).
    float left = 0, right = 0, top = 0, bottom = 0;
    /// The matching borders of the source region, as fractions (0..1) of the region's width and height.
    float srcLeft = 0, srcRight = 0, srcTop = 0, srcBottom = 0;
};

/// A textured or solid rectangle.
struct QuadCommand {
    /// Image name under the art folder without extension ("cards/inv_bee"); empty draws a solid rectangle.
    std::string image;
    Vec2 center;         ///< logical pixels
    Vec2 size;           ///< logical pixels; zero or negative draws nothing
    float rotation = 0;  ///< degrees, counter-clockwise, about the centre
    Color tint;          ///< multiplies the image (or is the fill colour), alpha included
    UvRect uv;
    std::optional<NineSlice> nineSlice;
    std::optional<LogicalRect> clip;  ///< nothing is drawn outside this rectangle (scroll views)
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

/// A text label. The box is centred on `position` with extent `boxSize`; an axis whose extent is 0 aligns to the
/// point itself instead (Left puts the text's left edge at position.x, Right its right edge, Center its middle;
/// Top, Middle and Bottom likewise on y).
struct TextCommand {
    std::string text;     ///< UTF-8; '\n' starts a new line
    Vec2 position;        ///< logical pixels: the anchor point, or the centre of the box
    Vec2 boxSize;         ///< logical pixels; 0 = no box on that axis
    float fontSize = 32;  ///< logical pixels (the font's em size)
    Color color;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = true;        ///< break lines at the box width (only when the box has a width)
    int maxLines = 0;        ///< lines beyond this many are not shown; 0 = any number
    float outlineWidth = 0;  ///< logical pixels; 0 = no outline
    Color outlineColor = Color(0, 0, 0, 1);
    float rotation = 0;  ///< degrees, counter-clockwise, about `position`
    std::optional<LogicalRect> clip;
};

using DrawCommand = std::variant<QuadCommand, TextCommand>;

/// The commands of one frame in paint order.
class DrawList {
public:
    /// Removes every command (keeps the storage for the next frame).
    void Clear() { _commands.clear(); }
    /// Appends a quad and returns it for further settings.
    QuadCommand& Add(QuadCommand quad);
    /// Appends a text label and returns it for further settings.
    TextCommand& Add(TextCommand text);
    /// Appends an image quad: centre and size in logical pixels, rotation in degrees counter-clockwise.
    QuadCommand& AddImage(std::string image, Vec2 center, Vec2 size, float rotation = 0, Color tint = Color());
    /// Appends a solid rectangle: centre and size in logical pixels.
    QuadCommand& AddRect(Vec2 center, Vec2 size, Color color, float rotation = 0);
    /// Appends a text label anchored at a point (logical pixels), font size in logical pixels.
    TextCommand& AddText(std::string text, Vec2 position, float fontSize, Color color = Color());

    /// The commands in paint order (first drawn first).
    const std::vector<DrawCommand>& Commands() const { return _commands; }
    /// Number of commands.
    std::size_t Size() const { return _commands.size(); }
    /// True when there is nothing to draw.
    bool Empty() const { return _commands.empty(); }

private:
    std::vector<DrawCommand> _commands;
};

}  // namespace engine
