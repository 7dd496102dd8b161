// SPDX-License-Identifier: MIT
#pragma once
// Measures text for user-interface layout (wrapping, line counts); the window backend gives its font metrics, and a
// fixed-width fallback keeps headless runs and tests working without a font.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Font metrics for layout: a backend of the runtime (Backends::text), read with `rt.textMeasurer()`.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// Width of one line of UTF-8 text (no line breaks) at a font size, both in logical pixels.
    virtual float LineWidth(std::string_view utf8, float fontSize) const = 0;
    /// Distance from one line's top to the next line's top at a font size, logical pixels.
    virtual float LineHeight(float fontSize) const = 0;
};

/// The fallback: every glyph 0.55 x the font size wide, lines 1.2 x the font size apart.
class FallbackTextMeasurer final : public TextMeasurer {
public:
    /// 0.55 x fontSize per code point, logical pixels.
    float LineWidth(std::string_view utf8, float fontSize) const override;
    /// 1.2 x fontSize, logical pixels.
    float LineHeight(float fontSize) const override;
};

/// Number of UTF-8 code points in a string (continuation bytes are not counted).
size_t CountCodePoints(std::string_view utf8);

/// Breaks text into lines: at every '\n', and (when wrap is on and maxWidth > 0) greedily between words so that
/// each line fits maxWidth logical pixels. A word wider than the line is broken between code points. Runs of spaces
/// inside a line are kept; the spaces at a wrap point are dropped.
std::vector<std::string> WrapText(const TextMeasurer& measurer, std::string_view text, float fontSize, float maxWidth,
                                  bool wrap);

/// Shortens a line so that it, followed by "…", fits maxWidth logical pixels; the line is returned whole when it fits.
std::string EllipsizeLine(const TextMeasurer& measurer, std::string_view line, float fontSize, float maxWidth,
                          bool forceEllipsis);

}  // namespace engine
