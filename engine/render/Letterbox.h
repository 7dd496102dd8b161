// SPDX-License-Identifier: MIT
#pragma once
// Maps the window onto the game's one logical screen (1080x1920, origin bottom left, y up) with letterbox bars.
#include "engine/core/Math.h"

namespace engine {

constexpr float kLogicalWidth = 1080.f;
constexpr float kLogicalHeight = 1920.f;

/// Where the logical screen sits inside a window, in window pixels (origin top left, y down).
struct Viewport {
    float x = 0, y = 0;  ///< top-left corner of the game area, window pixels
    float w = 0, h = 0;  ///< size of the game area, window pixels (9:16)
    float scale = 0;     ///< window pixels per logical pixel; 0 for an empty window
    int windowWidth = 0, windowHeight = 0;
};

/// The largest 9:16 area centred in a window of this size (pixels), bars left/right or top/bottom.
Viewport ComputeLetterbox(int windowWidth, int windowHeight);

/// A window pixel position to logical pixels (y flipped); the origin for an empty window.
Vec2 WindowToLogical(const Viewport& viewport, Vec2 windowPixel);

/// A logical position to window pixels (y flipped).
Vec2 LogicalToWindow(const Viewport& viewport, Vec2 logical);

/// True when a window pixel position lies on the game area (not on a bar).
bool InsideGameArea(const Viewport& viewport, Vec2 windowPixel);

/// The logical point clamped onto the logical screen.
Vec2 ClampToLogicalScreen(Vec2 logical);

}  // namespace engine
