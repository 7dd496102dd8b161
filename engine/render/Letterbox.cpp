// SPDX-License-Identifier: MIT
#include "engine/render/Letterbox.h"

#include <algorithm>

namespace engine {

// Fits the fixed logical screen into a window and converts points both ways with the resulting
// Viewport. An empty window keeps scale 0, which the window-to-logical conversion and the hit test
// check first.
Viewport ComputeLetterbox(int windowWidth, int windowHeight) {
    Viewport v;
    v.windowWidth = std::max(windowWidth, 0);
    v.windowHeight = std::max(windowHeight, 0);
    if (v.windowWidth == 0 || v.windowHeight == 0) return v;
    // The smaller ratio fits both sides: a 1080x1080 window gives min(1, 0.5625), so w is 607.5
    // and each side bar 236.25.
    v.scale = std::min(v.windowWidth / kLogicalWidth, v.windowHeight / kLogicalHeight);
    v.w = kLogicalWidth * v.scale;
    v.h = kLogicalHeight * v.scale;
    v.x = (v.windowWidth - v.w) * 0.5f;
    v.y = (v.windowHeight - v.h) * 0.5f;
    return v;
}

Vec2 WindowToLogical(const Viewport& v, Vec2 p) {
    if (v.scale <= 0) return {};
    return {(p.x - v.x) / v.scale, kLogicalHeight - (p.y - v.y) / v.scale};
}

Vec2 LogicalToWindow(const Viewport& v, Vec2 l) {
    return {v.x + l.x * v.scale, v.y + (kLogicalHeight - l.y) * v.scale};
}

bool InsideGameArea(const Viewport& v, Vec2 p) {
    return v.scale > 0 && p.x >= v.x && p.x < v.x + v.w && p.y >= v.y && p.y < v.y + v.h;
}

Vec2 ClampToLogicalScreen(Vec2 l) {
    return {std::clamp(l.x, 0.f, kLogicalWidth), std::clamp(l.y, 0.f, kLogicalHeight)};
}

}  // namespace engine
