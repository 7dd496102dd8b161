// SPDX-License-Identifier: MIT
#pragma once
// Where the game's window sits on the desktop: the size of a first start, and a remembered place kept on screen.
#include <vector>

namespace engine {

/// A rectangle on the desktop, in screen points (origin top left, y down).
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// The window's place between runs: its windowed rectangle and whether it filled its display.
struct WindowPlace {
    ScreenRect rect;
    bool fullscreen = false;
    bool operator==(const WindowPlace&) const = default;
};

/// The smallest window the game allows, points.
constexpr int kMinWindowWidth = 90;
constexpr int kMinWindowHeight = 160;

/// A first start: an upright 9:16 window 90 % of the display's height (on a display too narrow for that, 90 % of
/// its width), centred on it. An unknown (empty) display: 540x960 points.
ScreenRect FirstWindowRect(const ScreenRect& display);

/// A remembered window put back where it can be seen: on the display it overlaps most, no larger than that display
/// and wholly inside it. One that overlaps no display (that display is gone, say) opens on the first display at its
/// own size, centred. No (usable) displays: the rectangle as it is.
ScreenRect KeepOnScreen(ScreenRect saved, std::vector<ScreenRect> displays);

/// The frame a window manager puts around a window: title bar and borders, points.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

/// A window's inside (where SDL says it is) moved, and shrunk where it must be, so that the inside and its frame,
/// title bar included, lie wholly on the display the framed window overlaps most (as KeepOnScreen does for the
/// framed rectangle). No (usable) displays: the inside as it is.
ScreenRect KeepFrameOnScreen(ScreenRect inside, const WindowFrame& frame, std::vector<ScreenRect> displays);

}  // namespace engine
