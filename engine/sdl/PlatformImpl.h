// SPDX-License-Identifier: MIT
#pragma once
// Inside the SDL platform: the state its three parts share (the window and its events in PlatformWindow.cpp, drawing
// a frame in PlatformDraw.cpp, starting and sizing in Platform.cpp). Only engine/sdl includes it.
#include <SDL2/SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputQueue.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"
#include "engine/sdl/ImageCache.h"
#include "engine/sdl/MixerAudioOut.h"
#include "engine/sdl/Platform.h"
#include "engine/sdl/TextRenderer.h"

namespace engine {

/// Whole-pixel rectangle, half-open.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelRect&) const = default;
};

struct Platform::Impl {
    Log& log;
    PlatformOptions options;
    bool videoStarted = false;
    bool eventsStarted = false;
    bool imageStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // offscreen target
    std::unique_ptr<ImageCache> images;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<MixerAudioOut> audio;
    PointerMapper pointer;
    bool fingerDown = false;
    SDL_FingerID finger = 0;
    bool quit = false;
    ScreenRect windowedRect;  // the window's last rectangle while it was neither full screen nor maximised
    int frameLeft = 0, frameTop = 0;  // the window frame's border and title bar around it then, points
    std::vector<ScreenRect> displays;  // the displays' usable bounds when the window opened
    bool frameChecked = false;         // the frame is known and the window was fitted with it
    int framePolls = 0;
    static constexpr int kFramePolls = 180;  // event polls (frames) to wait for the frame at most
    int backKeys = 0;                 // presses of the Back key not taken yet
    std::vector<int> arrowKeys;       // presses of Left (-1) and Right (+1) not taken yet
    bool minimized = false;
    bool focusLost = false;
    DrawList lastFrame;  // window only: redrawn for a screenshot, since a presented back buffer is gone
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Per-frame drawing state.
    Viewport viewport;
    PixelRect gameArea;
    PixelRect currentClip;
    bool clipSet = false;
    bool preparing = false;  // DrawQuad only rasterizes the picture (PrepareQuad)
    bool prepared = true;    // the last PrepareQuad was taken (false: the helper threads are busy)
    bool prepareNow = false; // PrepareQuad makes the texture before it returns

    explicit Impl(Log& l) : log(l) {}

    ~Impl();

    void OutputSize(int& w, int& h) const {
        w = h = 0;
        if (surface) {
            w = surface->w;
            h = surface->h;
        } else if (renderer) {
            SDL_GetRendererOutputSize(renderer, &w, &h);
        }
    }

    Viewport CurrentViewport() const {
        int w, h;
        OutputSize(w, h);
        return ComputeLetterbox(w, h);
    }

    /// Mouse coordinates are in window points; the renderer works in pixels (they differ on high-DPI screens).
    Vec2 PointsToPixels(float x, float y) const {
        if (!window) return {x, y};
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        OutputSize(pw, ph);
        if (ww <= 0 || wh <= 0) return {x, y};
        return {x * pw / ww, y * ph / wh};
    }

    // Drawing a frame (PlatformDraw.cpp).
    bool CreateOffscreenTarget(int w, int h);
    void SetClip(PixelRect r);
    bool ApplyClip(const std::optional<LogicalRect>& clip);
    void DrawFrame(const DrawList& list);
    SDL_Rect ClipRect() const;
    void FillRect(Vec2 center, float w, float h, float angle, SDL_Color color);
    bool PrepareQuad(const QuadCommand& q, bool now);
    void DrawQuad(const QuadCommand& q);

    // The window and its events (PlatformWindow.cpp).
    void RememberWindowedRect();
    void KeepFrameOnScreen();
    bool Fullscreen() const;
    bool SetFullscreen(bool on);
    void HandleEvent(const SDL_Event& e, InputQueue& input);
};

}  // namespace engine
