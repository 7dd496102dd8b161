// SPDX-License-Identifier: MIT
#pragma once
// The browser page around the game: SDL on the page's canvas, the loop driven by the browser's animation frames,
// the file system layer (data packed with the page, the store), the one-line error, and what the page may ask.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Log;
class Platform;
class Runtime;

/// Where the page's files live in the browser's file system layer.
struct WebPaths {
    static constexpr const char* data = "/data";                  ///< data/, packed with the build
    static constexpr const char* font = "/fonts/DejaVuSans.ttf";  ///< the font, packed with the build
    static constexpr const char* save = "/save";                  ///< the store and the analytics queue
};

/// What one frame of the page does; false ends the loop (the game has quit or stopped).
using WebFrame = std::function<bool()>;

/// The page: one per run, made by the browser entry and kept until the page closes.
class WebPage {
public:
    /// Starts SDL on the canvas "#canvas", which the page sizes with CSS: SDL gives it that size times the device
    /// pixel ratio in real pixels, so art is rasterised for the screen's own pixels (with WebGL; a browser without
    /// it gets SDL's software renderer at one pixel per CSS pixel). Pointer and touch come through
    /// SDL's events, sound through SDL_mixer on Web Audio. Null (with an error line) when that fails.
    static std::unique_ptr<Platform> CreatePlatform(Log& log);
    /// Makes the save folder; false (logged) when it cannot be made, and the game plays on in memory.
    static bool PrepareSaveDir(Log& log);
    /// Keeps the save folder in the browser's lasting storage: the page loaded it from IndexedDB before the game
    /// started (engine/web/store.js), and each save of progress.db or analytics.jsonl asks for a batched copy back.
    /// Adds the HostNotices service, through which the lobby says that progress is not being kept and offers a
    /// new version of the game. After a won battle the page asks the browser to keep its storage for good.
    static void KeepSaves(Runtime& runtime);
    /// Brings the HostNotices up to date with the page (storage that fails, a new version that waits); each frame.
    static void UpdateNotices(Runtime& runtime);

    /// Runs frame once per animation frame of the browser (so at the display's rate). Returns at once: the browser
    /// owns the loop from here. An exception escaping a frame stops the loop and shows its message as the page's
    /// error line. While the tab is hidden the loop stands still: what the game wrote is saved as it goes, and at
    /// the return the clock resumes where it stopped; the time scale is never touched.
    static void RunFrames(WebFrame frame);
    /// The tab was hidden (true) or shown again (false); engine/web/page.js tells.
    static void SetHidden(bool hidden);
    /// Stops the game on the page with one readable line in place of the canvas (what the desktop game prints
    /// before it exits with 2).
    static void ShowError(const std::string& line);

    /// Lets the page read the running game: its scene, frame count, where a named object is, frame times, whether
    /// it is suspended, a saved key. (Module.scene(), .frames(), .locate(name), .frameMs(q), .suspended(),
    /// .pref(key) in index.html.)
    static void Attach(Runtime& runtime, Platform& platform);
    /// Notes how long a frame took (milliseconds of step and drawing), for the page's frame statistics.
    static void NoteFrameTime(double milliseconds);
};

}  // namespace engine
