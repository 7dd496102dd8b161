// SPDX-License-Identifier: MIT
#pragma once
// A user-interface text label: aligned in its rectangle, wrapped at its width, cut to a number of lines, with an
// outline so white text reads on any background.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

/// What happens to lines that do not fit the rectangle's height (or maxVisibleLines): Overflow draws them past the
/// box, Truncate drops them (the first line always shows), Ellipsis drops them and ends the last shown line with
/// "…" (a line too wide for an unwrapped box is shortened the same way).
enum class TextOverflow { Overflow, Truncate, Ellipsis };

class Text : public Graphic {
public:
    /// Labels do not catch taps unless asked to (so a caption never blocks the button under it).
    Text() { raycastTarget = false; }
    static void Describe(FieldTable& t);

    std::string text;
    /// Em size, canvas pixels.
    float fontSize = 36;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    /// Break lines at the rectangle's width.
    bool wrap = true;
    TextOverflow overflow = TextOverflow::Overflow;
    /// Lines beyond this many are not shown; 0 = any number.
    int maxVisibleLines = 0;
    /// With wrapping off, a line wider than the box is drawn at a smaller em size so that it fits, but never
    /// below this one (a gold amount or a price keeps to its box however many digits it has); 0 = never shrink.
    float minFontSize = 0;
    /// Canvas pixels; 0 = no outline.
    float outlineWidth = 3;
    Color outlineColor = Color::Bytes(27, 31, 59);

    /// Appends the label (already broken into its visible lines), tinted and clipped.
    void Paint(DrawList& list, const PaintContext& ctx) const override;
    /// The lines shown in a rectangle of this size (canvas pixels), with the given metrics. Cached until the text,
    /// the size, the box or the settings change.
    const std::vector<std::string>& VisibleLines(const TextMeasurer& measurer, Vec2 boxSize) const;
    /// The lines shown now, with the runtime's metrics and the current rectangle.
    std::vector<std::string> VisibleLines() const;
    /// Height of all wrapped lines at the current width, canvas pixels (for sizing rows and boxes).
    float PreferredHeight() const;
    /// The em size the label is drawn at in a box of this width: fontSize, or less when minFontSize lets a too
    /// wide unwrapped line shrink to fit.
    float FittedFontSize(const TextMeasurer& measurer, float boxWidth) const;

private:
    struct Cache {
        std::string text;
        float fontSize = -1, minFontSize = -1, width = -1, height = -1;
        float drawnSize = 0;  // the em size the lines were broken at
        bool wrap = false;
        TextOverflow overflow = TextOverflow::Overflow;
        int maxLines = -1;
        const TextMeasurer* measurer = nullptr;
        std::vector<std::string> lines;
        std::string joined;
    };
    mutable Cache _cache;
};

}  // namespace engine
