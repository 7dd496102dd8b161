// SPDX-License-Identifier: MIT
// The SDL platform: starting SDL for a window or an offscreen surface, its sizes, text metrics and sound output.
// Its window and events are in PlatformWindow.cpp, its drawing in PlatformDraw.cpp.
#include "engine/sdl/Platform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/sdl/PlatformImpl.h"

namespace engine {

namespace {

// Builds and tears down what the program draws, measures and sounds with: a window or an offscreen
// surface, its renderer, the text and image caches and the audio output. Create fills an Impl step
// by step and wraps it in a Platform at the end; on an early return, Impl's destructor undoes what
// was started so far. The caches hold textures of the renderer, so they are released or reset
// before it is destroyed, both at shutdown and when Resize replaces the offscreen target. The
// remaining methods forward to the Impl's members.
constexpr int kMaxSurfaceSide = 16384;

/// True when the comma-separated list of driver names holds this one (SDL_VIDEODRIVER may list several).
bool ListNames(const char* list, const char* name) {
    if (!list) return false;
    std::string all = list;
    size_t start = 0;
    // With "x11,offscreen" (13 characters) start goes 0, 4, 14: the last name ends at the string's
    // end, and the step past it ends the loop.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        if (SDL_strcasecmp(all.substr(start, comma - start).c_str(), name) == 0) return true;
        start = comma + 1;
    }
    return false;
}

/// Why a window cannot be shown: SDL started a video driver that draws nowhere (it found no display and fell back
/// to it) without SDL_VIDEODRIVER asking for it. Empty when the window can be seen, or the driver was asked for.
std::string NoDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Any driver other than these two is taken to show a real window, so there is nothing to
    // report.
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return {};
    // The hint also reflects the SDL_VIDEODRIVER environment variable, so a driver named there
    // counts as a deliberate choice.
    if (ListNames(SDL_GetHint(SDL_HINT_VIDEODRIVER), driver)) return {};
    std::string where;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = SDL_getenv(name); value && *value)
            where += std::string(where.empty() ? "cannot reach " : " nor ") + name + "=" + value;
    if (where.empty()) where = "DISPLAY and WAYLAND_DISPLAY are not set";
    return "no display: " + where + " (SDL could only start its " + driver +
           " driver); play with --headless, or set SDL_VIDEODRIVER=" + driver + " to run the window unseen";
}

}  // namespace

// Also runs on a half-built Impl when Create fails, hence the null checks and started flags. Users
// go before what they use: the caches before the renderer, the renderer before its window or
// surface, and the libraries and subsystems last.
Platform::Impl::~Impl() {
    audio.reset();
    text.reset();  // closes its textures and fonts, then TTF_Quit
    images.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
    if (imageStarted) IMG_Quit();
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eventsStarted) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

Platform::Platform(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

Platform::~Platform() = default;

std::unique_ptr<Platform> Platform::Create(const PlatformOptions& options, Log& log, std::string* noDisplay) {
    // Create refuses a size out of range, whereas Resize clamps it.
    if (options.width <= 0 || options.height <= 0 || options.width > kMaxSurfaceSide ||
        options.height > kMaxSurfaceSide) {
        log.Error("window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                  " is not usable (1 to " + std::to_string(kMaxSurfaceSide) + " pixels a side)");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(log);
    Impl& m = *impl;
    m.options = options;

    if (options.window) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log.Error(std::string("cannot open a window: ") + SDL_GetError());
            return nullptr;
        }
        m.videoStarted = true;
        if (std::string why = NoDisplay(); !why.empty()) {
            // A caller that passes noDisplay gets the reason and nothing is logged, so it can
            // choose what to do next.
            if (noDisplay) *noDisplay = why;
            else log.Error(why);
            return nullptr;
        }
        std::vector<ScreenRect> displays;
        for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
            SDL_Rect r;
            // The usable area leaves out taskbars and docks; the full bounds serve when it cannot
            // be read. A display that gives neither is left out of the list.
            if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
                displays.push_back({r.x, r.y, r.w, r.h});
        }
        // Only a stored place fixes the position. In the other two cases SDL centres the window
        // and just the rectangle's width and height are used.
        bool centred = true;
        if (options.place) {
            m.windowedRect = KeepOnScreen(options.place->rect, displays);
            centred = false;
        } else if (options.fitDisplay && !displays.empty()) {
            m.windowedRect = FirstWindowRect(displays.front());
        } else {
            m.windowedRect = {0, 0, options.width, options.height};
        }
        const ScreenRect& r = m.windowedRect;
        m.window = SDL_CreateWindow("Deckguard", centred ? SDL_WINDOWPOS_CENTERED : r.x,
                                    centred ? SDL_WINDOWPOS_CENTERED : r.y, r.w, r.h,
                                    SDL_WINDOW_RESIZABLE | (options.highDensity ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
        if (!m.window) {
            log.Error(std::string("cannot open a window: ") + SDL_GetError());
            return nullptr;
        }
        // Done while the window is still in its windowed state, before a stored fullscreen choice
        // is applied.
        m.RememberWindowedRect();
        m.displays = displays;
        if (options.place && options.place->fullscreen) m.SetFullscreen(true);
        SDL_SetWindowMinimumSize(m.window, 90, 160);
        // Tries from best to plainest: accelerated with vsync, then whatever driver SDL picks
        // without those demands, then software.
        m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, 0);
        if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
        if (!m.renderer) {
            log.Error(std::string("cannot draw in the window: ") + SDL_GetError());
            return nullptr;
        }
    } else {
        // No window: Ctrl-C should stop a headless run at once rather than wait for an event poll.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!m.CreateOffscreenTarget(options.width, options.height)) return nullptr;
    }
    if (options.window || options.audio) {
        // A failure here is tolerated, and the flag keeps the destructor from stopping a subsystem
        // that did not start.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m.eventsStarted = true;
    }
    IMG_Init(IMG_INIT_PNG);
    m.imageStarted = true;

    std::string fontPath = options.fontPath.empty() ? FindDefaultFont() : options.fontPath;
    m.text = TextRenderer::Create(fontPath, log);
    // Text is required, so a failure here ends the start-up, unlike a missing sound device, which
    // only makes the game silent.
    if (!m.text) return nullptr;
    m.text->Reset(m.renderer);
    m.images = std::make_unique<ImageCache>(m.renderer, (std::filesystem::path(options.dataDir) / "art").string(), log);
    // Offscreen, each image's pixels are kept as well, for drawing straight into the software
    // surface.
    m.images->Reset(m.renderer, m.surface != nullptr);
    m.images->UseStandIns(m.window != nullptr && m.surface == nullptr);
    m.text->UseStandIns(options.smoothText && m.window != nullptr && m.surface == nullptr);
    if (options.audio) m.audio = std::make_unique<MixerAudioOut>(log);
    return std::unique_ptr<Platform>(new Platform(std::move(impl)));
}

double Platform::NowSeconds() const {
    // The steady clock is unaffected by changes to the system time, so differences between two
    // calls are never negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _impl->start).count();
}

// Null when the options did not ask for audio; without a sound device it is still an object, just
// a silent one.
AudioOut* Platform::Audio() { return _impl->audio.get(); }

Vec2 Platform::MeasureText(const std::string& text, float fontSize, float wrapWidth) {
    return _impl->text->Measure(text, fontSize, wrapWidth);
}

void Platform::Resize(int width, int height) {
    Impl& m = *_impl;
    // 0 becomes 1 and 20000 becomes 16384.
    width = std::clamp(width, 1, kMaxSurfaceSide);
    height = std::clamp(height, 1, kMaxSurfaceSide);
    if (m.window) {
        // The window keeps its renderer, so the caches stay valid and nothing is rebuilt here.
        SDL_SetWindowSize(m.window, width, height);
        return;
    }
    if (m.surface && m.surface->w == width && m.surface->h == height) return;
    // Textures belong to the renderer, so they go first and are made again at the new size.
    m.images->Reset(nullptr);
    m.text->Reset(nullptr);
    // The renderer draws into the surface, so it goes first. Both pointers are nulled so that the
    // destructor cannot free them twice if no new target can be made.
    SDL_DestroyRenderer(m.renderer);
    m.renderer = nullptr;
    SDL_FreeSurface(m.surface);
    m.surface = nullptr;
    if (!m.CreateOffscreenTarget(width, height)) {
        // Keep drawing somewhere: fall back to the size that worked before.
        m.CreateOffscreenTarget(m.options.width, m.options.height);
    } else {
        // Stored only on success, so these hold the size to fall back to: after a working change
        // to 1000x700, a failed one returns to 1000x700.
        m.options.width = width;
        m.options.height = height;
    }
    // Pixels are kept without a check because this point is reached only without a window.
    m.images->Reset(m.renderer, true);
    m.text->Reset(m.renderer);
}

int Platform::PixelWidth() const {
    int w, h;
    _impl->OutputSize(w, h);
    return w;
}

int Platform::PixelHeight() const {
    int w, h;
    _impl->OutputSize(w, h);
    return h;
}

// The surface exists only when Create was asked for no window, so it tells the two modes apart.
bool Platform::IsOffscreen() const { return _impl->surface != nullptr; }

Platform::CacheStats Platform::Caches() const { return {_impl->images->TextureCount(), _impl->text->CachedLabels()}; }

}  // namespace engine
