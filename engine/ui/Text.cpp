// SPDX-License-Identifier: MIT
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/TextMeasurer.h"

namespace engine {

// Turns a string into the lines that show in a box and queues them as one draw command.
// FittedFontSize picks the em size, WrapText breaks the string at it, and VisibleLines cuts the
// result by count and height, keeping it in _cache along with the size used and the joined string.
// Paint calls VisibleLines first and then reads those two from the cache, so that order matters.
// PreferredHeight bypasses the cache and measures at the plain fontSize.
void Text::Describe(FieldTable& t) {
    Graphic::Describe(t);
    t.Add("text", &Text::text);
    t.Add("fontSize", &Text::fontSize);
    t.Add("hAlign", &Text::hAlign);
    t.Add("vAlign", &Text::vAlign);
    t.Add("wrap", &Text::wrap);
    t.Add("overflow", &Text::overflow);
    t.Add("maxVisibleLines", &Text::maxVisibleLines);
    t.Add("minFontSize", &Text::minFontSize);
    t.Add("outlineWidth", &Text::outlineWidth);
    t.Add("outlineColor", &Text::outlineColor);
}

float Text::FittedFontSize(const TextMeasurer& m, float boxWidth) const {
    if (wrap || minFontSize <= 0 || minFontSize >= fontSize || boxWidth <= 0) return fontSize;
    float widest = 0;
    for (const auto& l : WrapText(m, text, fontSize, boxWidth, false))
        widest = std::max(widest, m.LineWidth(l, fontSize));
    if (widest <= boxWidth) return fontSize;
    // Takes width to grow in proportion to size: 36 with a widest line of 300 in a box of 200
    // gives 24. With a minFontSize of 28 the result is 28, and the line may still be too wide.
    return std::max(minFontSize, fontSize * boxWidth / widest);
}

const std::vector<std::string>& Text::VisibleLines(const TextMeasurer& m, Vec2 box) const {
    Cache& c = _cache;
    // The inputs that affect the lines are compared here and stored below; a new one must be added
    // in both places, or stale lines are returned. Alignment and colour do not change the lines.
    if (c.text == text && c.fontSize == fontSize && c.minFontSize == minFontSize && c.width == box.x &&
        c.height == box.y && c.wrap == wrap && c.overflow == overflow && c.maxLines == maxVisibleLines &&
        c.measurer == &m)
        return c.lines;
    c.text = text;
    c.fontSize = fontSize;
    c.minFontSize = minFontSize;
    const float fs = FittedFontSize(m, box.x);
    c.drawnSize = fs;
    c.width = box.x;
    c.height = box.y;
    c.wrap = wrap;
    c.overflow = overflow;
    c.maxLines = maxVisibleLines;
    c.measurer = &m;
    c.lines = WrapText(m, text, fs, box.x, wrap);
    size_t keep = c.lines.size();
    if (maxVisibleLines > 0) keep = std::min(keep, static_cast<size_t>(maxVisibleLines));
    if (overflow != TextOverflow::Overflow) {
        float lh = m.LineHeight(fs);
        // The 0.01 keeps a box exactly two lines high from losing one to float rounding. At a line
        // height of 43.2 a box of 100 fits 2 lines; the next step keeps at least one, however low
        // the box.
        size_t fit = lh > 0 ? static_cast<size_t>(std::floor((box.y + 0.01f) / lh)) : keep;
        keep = std::min(keep, std::max<size_t>(fit, 1));
    }
    bool cut = keep < c.lines.size();
    c.lines.resize(keep);
    if (overflow == TextOverflow::Ellipsis) {
        // A cut forces the mark onto the last shown line even if that line fits; the loop after it
        // shortens only lines that are too wide.
        if (cut && !c.lines.empty()) c.lines.back() = EllipsizeLine(m, c.lines.back(), fs, box.x, true);
        for (auto& l : c.lines) l = EllipsizeLine(m, l, fs, box.x, false);
    }
    c.joined.clear();
    for (size_t i = 0; i < c.lines.size(); ++i) {
        if (i) c.joined += '\n';
        c.joined += c.lines[i];
    }
    return c.lines;
}

std::vector<std::string> Text::VisibleLines() const {
    auto* rt = GetComponent<RectTransform>();
    Vec2 box = rt ? rt->rect().size() : Vec2{};
    return VisibleLines(runtime().textMeasurer(), box);
}

float Text::PreferredHeight() const {
    auto* rt = GetComponent<RectTransform>();
    const TextMeasurer& m = runtime().textMeasurer();
    float w = rt ? rt->rect().width : 0;
    // All lines count here, whatever maxVisibleLines says, and empty text still counts as one
    // line.
    return static_cast<float>(WrapText(m, text, fontSize, w, wrap).size()) * m.LineHeight(fontSize);
}

void Text::Paint(DrawList& list, const PaintContext& ctx) const {
    if (text.empty() || fontSize <= 0 || !ctx.measurer) return;
    Color c = color * ctx.tint;
    if (c.a <= 0.001f) return;
    const TextMeasurer& m = *ctx.measurer;
    const auto& lines = VisibleLines(m, ctx.rect.size());
    if (lines.empty()) return;
    const float fs = _cache.drawnSize;
    ScreenQuad sq = ToScreenQuad(ctx.toScreen, ctx.rect);
    if (ctx.clip) {
        // The block of lines as it sits in the box (it may run past the box when it overflows).
        float widest = 0;
        for (auto& l : lines) widest = std::max(widest, m.LineWidth(l, fs));
        float h = static_cast<float>(lines.size()) * m.LineHeight(fs);
        const UiRect& r = ctx.rect;
        float x = hAlign == HAlign::Left ? r.x : hAlign == HAlign::Right ? r.x + r.width - widest
                                                                          : r.center().x - widest * 0.5f;
        float y = vAlign == VAlign::Bottom ? r.y : vAlign == VAlign::Top ? r.y + r.height - h : r.center().y - h * 0.5f;
        // The block is joined with the box so that the clip test covers text running past it:
        // three lines of 43.2, top-aligned in a box 50 high at y 0, start at y -79.6.
        UiRect block{std::min(x, r.x), std::min(y, r.y), 0, 0};
        block.width = std::max(x + widest, r.x + r.width) - block.x;
        block.height = std::max(y + h, r.y + r.height) - block.y;
        if (!Overlaps(*ctx.clip, ScreenBounds(ctx.toScreen, block))) return;
    }
    TextCommand tc;
    tc.text = _cache.joined;
    tc.position = sq.center;
    tc.boxSize = sq.size;
    tc.fontSize = fs * sq.scaleY;
    tc.color = c;
    tc.hAlign = hAlign;
    tc.vAlign = vAlign;
    // The string already holds its line breaks, so further wrapping and cutting are turned off.
    tc.wrap = false;
    tc.maxLines = 0;
    tc.outlineWidth = std::max(0.f, outlineWidth) * sq.scaleY;
    tc.outlineColor = outlineColor;
    tc.outlineColor.a *= c.a;
    tc.rotation = sq.rotation;
    tc.clip = ctx.clip;
    list.Add(std::move(tc));
}

}  // namespace engine
