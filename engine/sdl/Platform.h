// SPDX-License-Identifier: MIT
#pragma once
// The window (or an offscreen surface), its input, the frame presenter, screenshots, text and the sound output.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/WindowPlace.h"

namespace engine {

class AudioOut;
class DrawList;
struct QuadCommand;
struct TextCommand;
class InputQueue;
class Log;

/// How to start the platform.
struct PlatformOptions {
    bool window = true;  ///< false = offscreen: a software surface, no window and no video driver
    int width = 540;     ///< window or surface size, pixels
    int height = 960;
    std::string dataDir;   ///< the data folder; images are read from <dataDir>/art/<name>.svg or .png
    std::string fontPath;  ///< empty = DejaVu Sans found through fontconfig, else the usual Debian path
    bool audio = true;     ///< open the sound device
    /// Window only: where to open it, put back on screen if it would not be seen; with none, the size above, or
    /// with fitDisplay a first start's size (90 % of the display's height).
    std::optional<WindowPlace> place;
    bool fitDisplay = false;
    /// A window at the screen's own pixel density (SDL's high-DPI window). Off only where SDL's software renderer
    /// would draw its window-sized frame into a larger canvas (a browser without WebGL).
    bool highDensity = true;
    /// The game's window: a label whose size moves from frame to frame (a board popping in) is drawn scaled from a
    /// near size it holds, and labels new in a frame are rendered for at most 4 ms of it, the rest in the next
    /// frames. Off, every label is drawn as it is at once (screenshots, tests).
    bool smoothText = false;
};

/// The SDL side of the game: draws a frame's draw list in a letterboxed 9:16 area, turns mouse and touch into
/// logical pointer events, and owns the sound output. The window and the offscreen surface share the drawing.
class Platform {
public:
    /// Starts SDL for a window or an offscreen surface; nullptr (with an error line) when that fails. A window
    /// for which SDL found no display and fell back to its offscreen or dummy driver, which SDL_VIDEODRIVER did
    /// not ask for, is refused too: then noDisplay (when given) receives one line, "no display: ...", and nothing
    /// is logged.
    static std::unique_ptr<Platform> Create(const PlatformOptions& options, Log& log, std::string* noDisplay = nullptr);
    /// Closes the window, the caches and the sound device.
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    /// Handles waiting window events and adds pointer events (logical pixels); false once quit was requested.
    bool PollEvents(InputQueue& input);
    /// Sleeps until an event arrives or the timeout passes (milliseconds); for a suspended frame loop.
    void WaitForEvent(int timeoutMs);
    /// True while the window is minimised or has lost focus: the caller suspends the frame loop.
    bool IsSuspended() const;
    /// Switches the window between full screen (the whole display, the game letterboxed on it) and its windowed
    /// place; F11 and Alt+Enter do it too. False when the display refuses.
    bool ToggleFullscreen();
    /// True while the window fills its display.
    bool IsFullscreen() const;
    /// True once for each press of the Back key (Escape, or a device's back button) since the last call.
    bool TakeBackKey();
    /// -1 (Left) or +1 (Right) once for each press of an arrow key since the last call, oldest first; 0 when none.
    int TakeArrowKey();
    /// The window's place to remember: its last windowed rectangle (also while it is full screen) and whether it
    /// is full screen now. Empty for an offscreen surface.
    WindowPlace Place() const;
    /// Draws the list: black bars, then every command clipped to the game area, and shows the frame.
    void Present(const DrawList& list);
    /// Present in its two halves: drawing the list, and showing the drawn frame (the benchmarks time them apart).
    void Draw(const DrawList& list);
    void Show(const DrawList& list);
    /// Starts rasterizing a quad's picture at the size it would be drawn at in the window now, on a helper thread,
    /// drawing nothing; false when the helpers are busy (ask again later). With now, it is made here and now.
    bool Prepare(const QuadCommand& quad, bool now = false);
    /// Renders a text label's texture ahead at the window's size now, drawing nothing.
    void PrepareText(const TextCommand& text);
    /// Pictures neither drawn nor prepared from the next frame on can be freed by FreeUnmarkedPictures.
    void MarkPictures();
    /// Frees the pictures neither drawn nor prepared since MarkPictures (their textures and the driver's copies).
    void FreeUnmarkedPictures();
    /// Seconds spent handing frames to the screen (SDL_RenderPresent) since the last call, for a frame report.
    double TakeShowSeconds() {
        const double s = _showSeconds;
        _showSeconds = 0;
        return s;
    }
    /// Writes the last presented frame (window pixels) as PNG; false with an error line on failure.
    bool SaveScreenshot(const std::string& pngPath);
    /// Seconds since the platform started, monotonic.
    double NowSeconds() const;
    /// The sound output, or nullptr when started without audio.
    AudioOut* Audio();
    /// Size of a text block in logical pixels for a font size in logical pixels, broken at wrapWidth logical
    /// pixels (0 = only at line breaks) exactly as a label draws it.
    Vec2 MeasureText(const std::string& text, float fontSize, float wrapWidth = 0);
    /// Changes the window or surface size in pixels (tests use it to simulate a resize).
    void Resize(int width, int height);
    /// Current drawable width, pixels (the high-DPI size for a window).
    int PixelWidth() const;
    /// Current drawable height, pixels.
    int PixelHeight() const;
    /// True when the platform draws into an offscreen surface.
    bool IsOffscreen() const;

    /// What the drawing caches hold (for tests and a debug overlay).
    struct CacheStats {
        std::size_t imageTextures = 0;  ///< rasterized or loaded images
        std::size_t textLabels = 0;     ///< rendered labels
    };
    /// Current cache sizes.
    CacheStats Caches() const;

    struct Impl;

private:
    explicit Platform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
    double _showSeconds = 0;
};

}  // namespace engine
