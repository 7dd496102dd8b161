// SPDX-License-Identifier: MIT
#include "engine/render/WindowPlace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// Chooses window rectangles that stay on a display. KeepOnScreen takes the display with the
// largest Overlap and has Inside shrink and shift the window into it; KeepFrameOnScreen does the
// same for the rectangle grown by its frame, then takes the frame off again. Overlap computes in
// long long, so large coordinates do not overflow, and rectangles that only touch give 0.
long long Overlap(const ScreenRect& a, const ScreenRect& b) {
    const long long w = std::min(0LL + a.x + a.w, 0LL + b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(0LL + a.y + a.h, 0LL + b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

/// The rectangle moved (and shrunk where it must be) to lie wholly inside the display.
ScreenRect Inside(ScreenRect r, const ScreenRect& d) {
    // Size comes before position, whose range depends on it. The lower bound drops to the
    // display's size, so a display below the minimum still gives a valid range.
    r.w = std::clamp(r.w, std::min(kMinWindowWidth, d.w), std::max(d.w, 1));
    r.h = std::clamp(r.h, std::min(kMinWindowHeight, d.h), std::max(d.h, 1));
    r.x = std::clamp(r.x, d.x, d.x + d.w - r.w);
    r.y = std::clamp(r.y, d.y, d.y + d.h - r.h);
    return r;
}

}  // namespace

ScreenRect FirstWindowRect(const ScreenRect& display) {
    if (display.w <= 0 || display.h <= 0) return {0, 0, 540, 960};
    int h = static_cast<int>(std::lround(display.h * 0.9));
    int w = static_cast<int>(std::lround(h * 9.0 / 16.0));
    // A 1000 x 1920 display first gives 972 x 1728; 972 is over 900, so the window becomes 900 x
    // 1600.
    if (w > display.w * 0.9) {
        w = static_cast<int>(std::lround(display.w * 0.9));
        h = static_cast<int>(std::lround(w * 16.0 / 9.0));
    }
    ScreenRect r{0, 0, std::max(w, kMinWindowWidth), std::max(h, kMinWindowHeight)};
    r.x = display.x + (display.w - r.w) / 2;
    r.y = display.y + (display.h - r.h) / 2;
    return Inside(r, display);
}

ScreenRect KeepFrameOnScreen(ScreenRect inside, const WindowFrame& frame, std::vector<ScreenRect> displays) {
    // Negative borders count as none.
    const int top = std::max(frame.top, 0), left = std::max(frame.left, 0);
    const int bottom = std::max(frame.bottom, 0), right = std::max(frame.right, 0);
    const ScreenRect framed{inside.x - left, inside.y - top, inside.w + left + right, inside.h + top + bottom};
    const ScreenRect fitted = KeepOnScreen(framed, std::move(displays));
    if (fitted == framed) return inside;
    return {fitted.x + left, fitted.y + top, std::max(fitted.w - left - right, 1), std::max(fitted.h - top - bottom, 1)};
}

ScreenRect KeepOnScreen(ScreenRect saved, std::vector<ScreenRect> displays) {
    std::erase_if(displays, [](const ScreenRect& d) { return d.w <= 0 || d.h <= 0; });
    if (displays.empty()) return saved;
    saved.w = std::max(saved.w, kMinWindowWidth);
    saved.h = std::max(saved.h, kMinWindowHeight);
    const ScreenRect* best = nullptr;
    long long bestOverlap = 0;
    for (const ScreenRect& d : displays)
        if (long long o = Overlap(saved, d); o > bestOverlap) {
            best = &d;
            bestOverlap = o;
        }
    if (!best) {
        const ScreenRect& d = displays.front();
        // The smaller width keeps a window wider than the display from starting left of it; Inside
        // then shrinks it.
        saved.x = d.x + (d.w - std::min(saved.w, d.w)) / 2;
        saved.y = d.y + (d.h - std::min(saved.h, d.h)) / 2;
        return Inside(saved, d);
    }
    return Inside(saved, *best);
}

}  // namespace engine
