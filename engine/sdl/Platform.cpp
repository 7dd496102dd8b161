// SPDX-License-Identifier: MIT
#include "engine/sdl/Platform.h"

#include <SDL2/SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputQueue.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"
#include "engine/sdl/ImageCache.h"
#include "engine/sdl/MixerAudioOut.h"
#include "engine/sdl/SoftBlit.h"
#include "engine/sdl/TextRenderer.h"

namespace engine {

namespace {

constexpr int kMaxSurfaceSide = 16384;

/// True when the comma-separated list of driver names holds this one (SDL_VIDEODRIVER may list several).
bool ListNames(const char* list, const char* name) {
    if (!list) return false;
    std::string all = list;
    size_t start = 0;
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
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return {};
    if (ListNames(SDL_GetHint(SDL_HINT_VIDEODRIVER), driver)) return {};
    std::string where;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = SDL_getenv(name); value && *value)
            where += std::string(where.empty() ? "cannot reach " : " nor ") + name + "=" + value;
    if (where.empty()) where = "DISPLAY and WAYLAND_DISPLAY are not set";
    return "no display: " + where + " (SDL could only start its " + driver +
           " driver); play with --headless, or set SDL_VIDEODRIVER=" + driver + " to run the window unseen";
}

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 255)); }

/// Whole-pixel rectangle, half-open.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelRect&) const = default;
};

PixelRect Intersect(PixelRect a, PixelRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

/// Nearest whole pixel; far-off values stay far off without overflowing.
int Round(float v) { return static_cast<int>(std::lround(std::clamp(v, -1e8f, 1e8f))); }

}  // namespace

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

    ~Impl() {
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

    bool CreateOffscreenTarget(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) {
            log.Error(std::string("cannot make the offscreen surface: ") + SDL_GetError());
            return false;
        }
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            log.Error(std::string("cannot make the software renderer: ") + SDL_GetError());
            return false;
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderFlush(renderer);
        return true;
    }

    void SetClip(PixelRect r) {
        if (clipSet && r == currentClip) return;
        SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        SDL_RenderSetClipRect(renderer, &rect);
        currentClip = r;
        clipSet = true;
    }

    /// Sets the clip for a command; false when nothing of it can show.
    bool ApplyClip(const std::optional<LogicalRect>& clip) {
        PixelRect r = gameArea;
        if (clip) {
            Vec2 a = LogicalToWindow(viewport, {clip->x, clip->y + clip->h});
            Vec2 b = LogicalToWindow(viewport, {clip->x + clip->w, clip->y});
            r = Intersect(r, {Round(a.x), Round(a.y), Round(b.x), Round(b.y)});
        }
        if (r.Empty()) return false;
        SetClip(r);
        return true;
    }

    void DrawFrame(const DrawList& list) {
        if (!renderer) return;
        images->NewFrame();
        SDL_RenderSetViewport(renderer, nullptr);  // the whole output, also right after a resize
        SDL_RenderSetClipRect(renderer, nullptr);
        clipSet = false;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        if (surface) {
            // Plain stores: SDL's clear streams past the cache, and the frame is drawn over right after.
            SDL_RenderFlush(renderer);
            SoftFill(surface, {0, 0, surface->w, surface->h}, {0, 0, float(surface->w), float(surface->h)}, 0, 0, 0,
                     255);
        } else {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        viewport = CurrentViewport();
        if (viewport.scale <= 0) return;
        gameArea = {Round(viewport.x), Round(viewport.y), Round(viewport.x + viewport.w),
                    Round(viewport.y + viewport.h)};
        for (const DrawCommand& command : list.Commands()) {
            std::visit(
                [&](const auto& c) {
                    using T = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<T, QuadCommand>) {
                        DrawQuad(c);
                    } else {
                        if (ApplyClip(c.clip)) text->Draw(c, viewport);
                    }
                },
                command);
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        clipSet = false;
    }

    SDL_Rect ClipRect() const {
        return {currentClip.x0, currentClip.y0, currentClip.x1 - currentClip.x0, currentClip.y1 - currentClip.y0};
    }

    void FillRect(Vec2 center, float w, float h, float angle, SDL_Color color) {
        if (surface) {
            SDL_RenderFlush(renderer);
            SoftPlacement place{center.x - w * 0.5f, center.y - h * 0.5f, w, h, angle, center.x, center.y};
            SoftFill(surface, ClipRect(), place, color.r, color.g, color.b, color.a);
            return;
        }
        SDL_SetRenderDrawBlendMode(renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (angle == 0) {
            SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
            SDL_FRect r{center.x - w * 0.5f, center.y - h * 0.5f, w, h};
            SDL_RenderFillRectF(renderer, &r);
            return;
        }
        float rad = angle * kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
        // Window y points down, so a positive SDL angle turns clockwise on screen.
        auto corner = [&](float lx, float ly) {
            return SDL_FPoint{center.x + lx * c - ly * s, center.y + lx * s + ly * c};
        };
        SDL_Vertex v[4];
        v[0] = {corner(-w * 0.5f, -h * 0.5f), color, {0, 0}};
        v[1] = {corner(w * 0.5f, -h * 0.5f), color, {1, 0}};
        v[2] = {corner(w * 0.5f, h * 0.5f), color, {1, 1}};
        v[3] = {corner(-w * 0.5f, h * 0.5f), color, {0, 1}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, nullptr, v, 4, indices, 6);
    }

    /// Rasterizes a quad's picture at the size it would be drawn at now, drawing nothing (a picture made ready
    /// before its first frame).
    bool PrepareQuad(const QuadCommand& q, bool now) {
        if (!renderer) return true;
        viewport = CurrentViewport();
        if (viewport.scale <= 0) return true;
        preparing = true;
        prepareNow = now;
        prepared = true;
        DrawQuad(q);
        preparing = false;
        return prepared;
    }

    void DrawQuad(const QuadCommand& q) {
        // A picture being prepared may be see-through or clipped away now and show later.
        if (!(q.size.x > 0) || !(q.size.y > 0) || (!preparing && !(q.tint.a > 0.002f))) return;
        if (!std::isfinite(q.center.x) || !std::isfinite(q.center.y) || !std::isfinite(q.size.x) ||
            !std::isfinite(q.size.y))
            return;
        if (!preparing && !ApplyClip(q.clip)) return;
        float s = viewport.scale;
        float w = q.size.x * s, h = q.size.y * s;
        Vec2 center = LogicalToWindow(viewport, q.center);
        float angle = std::isfinite(q.rotation) ? -std::fmod(q.rotation, 360.f) : 0.f;
        SDL_Color tint{Byte(q.tint.r), Byte(q.tint.g), Byte(q.tint.b), Byte(q.tint.a)};
        if (q.image.empty()) {
            if (!preparing) FillRect(center, w, h, angle, tint);
            return;
        }

        if (!std::isfinite(q.uv.u0) || !std::isfinite(q.uv.u1) || !std::isfinite(q.uv.v0) || !std::isfinite(q.uv.v1))
            return;
        float u0 = std::min(q.uv.u0, q.uv.u1), u1 = std::max(q.uv.u0, q.uv.u1);
        float v0 = std::min(q.uv.v0, q.uv.v1), v1 = std::max(q.uv.v0, q.uv.v1);
        bool flipH = q.uv.u0 > q.uv.u1, flipV = q.uv.v0 > q.uv.v1;
        // Source rows are counted from the image's top: t = 1 - v.
        float t0 = 1 - v1, t1 = 1 - v0;
        if (!(u1 > u0) || !(t1 > t0)) return;

        // Columns and rows: destination edges (window pixels from the quad's corner) and source edges (fractions
        // of the whole texture).
        float dx[4], sx[4], dy[4], sy[4];
        int cols = 0, rows = 0;
        float needW, needH;
        if (q.nineSlice) {
            const NineSlice& n = *q.nineSlice;
            u0 = std::clamp(u0, 0.f, 1.f);
            u1 = std::clamp(u1, 0.f, 1.f);
            t0 = std::clamp(t0, 0.f, 1.f);
            t1 = std::clamp(t1, 0.f, 1.f);
            if (!(u1 > u0) || !(t1 > t0)) return;
            float rw = u1 - u0, rh = t1 - t0;
            float dl = std::max(n.left, 0.f) * s, dr = std::max(n.right, 0.f) * s;
            float dt = std::max(n.top, 0.f) * s, db = std::max(n.bottom, 0.f) * s;
            if (dl + dr > w) {  // a quad narrower than its borders shrinks them together
                dl *= w / (dl + dr);
                dr = w - dl;
            }
            if (dt + db > h) {
                dt *= h / (dt + db);
                db = h - dt;
            }
            float sl = std::clamp(n.srcLeft, 0.f, 1.f), sr = std::clamp(n.srcRight, 0.f, 1.f - sl);
            float st = std::clamp(n.srcTop, 0.f, 1.f), sb = std::clamp(n.srcBottom, 0.f, 1.f - st);
            float xs[4] = {0, dl, w - dr, w}, ss[4] = {u0, u0 + sl * rw, u1 - sr * rw, u1};
            float ys[4] = {0, dt, h - db, h}, ts[4] = {t0, t0 + st * rh, t1 - sb * rh, t1};
            std::copy(xs, xs + 4, dx);
            std::copy(ss, ss + 4, sx);
            std::copy(ys, ys + 4, dy);
            std::copy(ts, ts + 4, sy);
            cols = rows = 3;
            // Rasterize for crisp borders; the centre is stretched like any scaled image. An axis without borders
            // asks for the centre's size.
            needW = needH = 0;
            for (int i : {0, 2}) {
                if (sx[i + 1] > sx[i]) needW = std::max(needW, (dx[i + 1] - dx[i]) / (sx[i + 1] - sx[i]));
                if (sy[i + 1] > sy[i]) needH = std::max(needH, (dy[i + 1] - dy[i]) / (sy[i + 1] - sy[i]));
            }
            if (needW == 0 && sx[2] > sx[1]) needW = (dx[2] - dx[1]) / (sx[2] - sx[1]);
            if (needH == 0 && sy[2] > sy[1]) needH = (dy[2] - dy[1]) / (sy[2] - sy[1]);
        } else {
            needW = w / (u1 - u0);
            needH = h / (t1 - t0);
        }

        if (preparing) {
            if (prepareNow) images->Get(q.image, needW, needH);
            else prepared = images->Prefetch(q.image, needW, needH);
            return;
        }
        ImageTexture tex = images->Get(q.image, needW, needH);
        if (!tex.texture) {
            FillRect(center, w, h, angle, {255, 0, 255, tint.a});  // the missing-art placeholder
            return;
        }
        SDL_SetTextureColorMod(tex.texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(tex.texture, tint.a);
        SDL_RendererFlip flip =
            static_cast<SDL_RendererFlip>((flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0));
        Vec2 corner{center.x - w * 0.5f, center.y - h * 0.5f};
        int pieces = 1;

        auto piece = [&](float px0, float px1, float py0, float py1, float fu0, float fu1, float ft0, float ft1) {
            SDL_Rect src{Round(fu0 * tex.width), Round(ft0 * tex.height), 0, 0};
            src.w = std::max(1, Round(fu1 * tex.width) - src.x);
            src.h = std::max(1, Round(ft1 * tex.height) - src.y);
            src.x = std::clamp(src.x, 0, tex.width - 1);
            src.y = std::clamp(src.y, 0, tex.height - 1);
            src.w = std::min(src.w, tex.width - src.x);
            src.h = std::min(src.h, tex.height - src.y);
            // A mirrored quad mirrors its whole layout, then every piece.
            float x0 = corner.x + (flipH ? w - px1 : px0), x1 = corner.x + (flipH ? w - px0 : px1);
            float y0 = corner.y + (flipV ? h - py1 : py0), y1 = corner.y + (flipV ? h - py0 : py1);
            if (pieces > 1) {
                // Neighbouring pieces share whole-pixel edges, so no seam opens between them.
                x0 = std::round(x0);
                x1 = std::round(x1);
                y0 = std::round(y0);
                y1 = std::round(y1);
                if (x1 <= x0 || y1 <= y0) return;
            }
            SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            if (surface && tex.pixels) {
                SDL_RenderFlush(renderer);  // what SDL still has queued goes first
                SoftPlacement place{dst.x, dst.y, dst.w, dst.h, angle, center.x, center.y, flipH, flipV};
                SoftBlit(tex.pixels, src, surface, ClipRect(), place, tint.r, tint.g, tint.b, tint.a);
            } else if (angle == 0 && flip == SDL_FLIP_NONE) {
                SDL_RenderCopyF(renderer, tex.texture, &src, &dst);
            } else {
                SDL_FPoint pivot{center.x - dst.x, center.y - dst.y};
                SDL_RenderCopyExF(renderer, tex.texture, &src, &dst, angle, &pivot, flip);
            }
        };

        if (cols == 3) {
            pieces = 9;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (dx[c + 1] > dx[c] && dy[r + 1] > dy[r] && sx[c + 1] > sx[c] && sy[r + 1] > sy[r])
                        piece(dx[c], dx[c + 1], dy[r], dy[r + 1], sx[c], sx[c + 1], sy[r], sy[r + 1]);
            return;
        }
        // Plain or tiled: one piece per whole repeat of the image that the region touches.
        float ku0 = std::floor(u0), kt0 = std::floor(t0);
        float spanU = std::max(1.f, std::ceil(u1) - ku0), spanT = std::max(1.f, std::ceil(t1) - kt0);
        if (spanU * spanT > 4096) {  // absurd tiling: stretch one repeat instead
            piece(0, w, 0, h, 0, 1, 0, 1);
            return;
        }
        int tilesU = static_cast<int>(spanU), tilesT = static_cast<int>(spanT);
        pieces = tilesU * tilesT;
        for (int j = 0; j < tilesT; ++j) {
            float k = kt0 + j, a = std::max(t0, k), b = std::min(t1, k + 1);
            if (!(b > a)) continue;
            float py0 = (a - t0) / (t1 - t0) * h, py1 = (b - t0) / (t1 - t0) * h;
            for (int i = 0; i < tilesU; ++i) {
                float ku = ku0 + i, c = std::max(u0, ku), d = std::min(u1, ku + 1);
                if (!(d > c)) continue;
                float px0 = (c - u0) / (u1 - u0) * w, px1 = (d - u0) / (u1 - u0) * w;
                piece(px0, px1, py0, py1, c - ku, d - ku, a - k, b - k);
            }
        }
    }

    /// Notes the window's rectangle while it is neither full screen nor maximised: the place to come back to.
    void RememberWindowedRect() {
        if (!window) return;
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                     SDL_WINDOW_MINIMIZED))
            return;
        ScreenRect r;
        SDL_GetWindowPosition(window, &r.x, &r.y);
        SDL_GetWindowSize(window, &r.w, &r.h);
        if (r.w <= 0 || r.h <= 0) return;
        windowedRect = r;
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
            frameLeft = left;
            frameTop = top;
        }
    }

    /// Once the window manager has framed the window (it says so with the window's first events): moves, and
    /// shrinks where it must, the window so that its title bar and borders are on the display too, not only its
    /// inside. Polled with the events until the frame is known, for a few seconds at most (a window manager that
    /// draws no frame never tells).
    void KeepFrameOnScreen() {
        if (frameChecked || !window || ++framePolls > kFramePolls) return;
        if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
            return;
        WindowFrame frame;
        if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) {
            frameChecked = true;  // this video driver has no frames
            return;
        }
        if (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0) return;
        frameChecked = true;
        ScreenRect inside;
        SDL_GetWindowPosition(window, &inside.x, &inside.y);
        SDL_GetWindowSize(window, &inside.w, &inside.h);
        const ScreenRect fitted = engine::KeepFrameOnScreen(inside, frame, displays);
        if (fitted == inside) return;
        if (fitted.w != inside.w || fitted.h != inside.h) SDL_SetWindowSize(window, fitted.w, fitted.h);
        SDL_SetWindowPosition(window, fitted.x, fitted.y);
        RememberWindowedRect();
    }

    bool Fullscreen() const { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN); }

    bool SetFullscreen(bool on) {
        if (!window) return false;
        if (on) RememberWindowedRect();
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            log.Warning(std::string("cannot ") + (on ? "go full screen: " : "leave full screen: ") + SDL_GetError());
            return false;
        }
        return true;
    }

    void HandleEvent(const SDL_Event& e, InputQueue& input) {
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode key = e.key.keysym.sym;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (e.key.repeat) break;
                if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
                    SetFullscreen(!Fullscreen());
                else if (key == SDLK_ESCAPE || key == SDLK_AC_BACK)
                    ++backKeys;
                else if (key == SDLK_LEFT || key == SDLK_RIGHT)
                    arrowKeys.push_back(key == SDLK_LEFT ? -1 : +1);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        quit = true;
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        RememberWindowedRect();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focusLost = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focusLost = false;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    pointer.Press(CurrentViewport(), PointsToPixels(e.button.x, e.button.y), input);
                else
                    pointer.Release(CurrentViewport(), PointsToPixels(e.button.x, e.button.y), input);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                pointer.Move(CurrentViewport(), PointsToPixels(e.motion.x, e.motion.y), input);
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                float steps = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
                pointer.Wheel(CurrentViewport(), PointsToPixels(e.wheel.mouseX, e.wheel.mouseY), steps, input);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                // One finger acts as the pointer; touch coordinates are fractions of the window.
                int pw, ph;
                OutputSize(pw, ph);
                Vec2 at{e.tfinger.x * pw, e.tfinger.y * ph};
                if (e.type == SDL_FINGERDOWN) {
                    if (fingerDown) break;
                    fingerDown = true;
                    finger = e.tfinger.fingerId;
                    pointer.Press(CurrentViewport(), at, input);
                } else if (fingerDown && e.tfinger.fingerId == finger) {
                    if (e.type == SDL_FINGERUP) {
                        fingerDown = false;
                        pointer.Release(CurrentViewport(), at, input);
                    } else {
                        pointer.Move(CurrentViewport(), at, input);
                    }
                }
                break;
            }
            case SDL_AUDIODEVICEREMOVED:
                if (!e.adevice.iscapture && audio) audio->DeviceLost();
                break;
            default:
                break;
        }
    }
};

Platform::Platform(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

Platform::~Platform() = default;

std::unique_ptr<Platform> Platform::Create(const PlatformOptions& options, Log& log, std::string* noDisplay) {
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
            if (noDisplay) *noDisplay = why;
            else log.Error(why);
            return nullptr;
        }
        std::vector<ScreenRect> displays;
        for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
                displays.push_back({r.x, r.y, r.w, r.h});
        }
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
        m.RememberWindowedRect();
        m.displays = displays;
        if (options.place && options.place->fullscreen) m.SetFullscreen(true);
        SDL_SetWindowMinimumSize(m.window, 90, 160);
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
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) m.eventsStarted = true;
    }
    IMG_Init(IMG_INIT_PNG);
    m.imageStarted = true;

    std::string fontPath = options.fontPath.empty() ? FindDefaultFont() : options.fontPath;
    m.text = TextRenderer::Create(fontPath, log);
    if (!m.text) return nullptr;
    m.text->Reset(m.renderer);
    m.images = std::make_unique<ImageCache>(m.renderer, (std::filesystem::path(options.dataDir) / "art").string(), log);
    m.images->Reset(m.renderer, m.surface != nullptr);
    m.images->UseStandIns(m.window != nullptr && m.surface == nullptr);
    if (options.audio) m.audio = std::make_unique<MixerAudioOut>(log);
    return std::unique_ptr<Platform>(new Platform(std::move(impl)));
}

bool Platform::PollEvents(InputQueue& input) {
    Impl& m = *_impl;
    if (m.eventsStarted) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) m.HandleEvent(e, input);
        m.KeepFrameOnScreen();
    }
    return !m.quit;
}

void Platform::WaitForEvent(int timeoutMs) {
    if (_impl->eventsStarted) {
        SDL_WaitEventTimeout(nullptr, std::max(timeoutMs, 0));
    } else if (timeoutMs > 0) {
        SDL_Delay(static_cast<Uint32>(timeoutMs));
    }
}

bool Platform::IsSuspended() const { return _impl->minimized || _impl->focusLost; }

bool Platform::ToggleFullscreen() { return _impl->SetFullscreen(!_impl->Fullscreen()); }

int Platform::TakeArrowKey() {
    if (_impl->arrowKeys.empty()) return 0;
    const int side = _impl->arrowKeys.front();
    _impl->arrowKeys.erase(_impl->arrowKeys.begin());
    return side;
}

bool Platform::TakeBackKey() {
    if (_impl->backKeys == 0) return false;
    --_impl->backKeys;
    return true;
}

bool Platform::IsFullscreen() const { return _impl->Fullscreen(); }

WindowPlace Platform::Place() const {
    if (!_impl->window) return {};
    // A new window is placed by its frame's corner, while SDL reports where its inside is: the place remembered
    // is the frame's, so a window reopens where it was instead of creeping down by its title bar every run.
    ScreenRect r = _impl->windowedRect;
    r.x -= _impl->frameLeft;
    r.y -= _impl->frameTop;
    return {r, _impl->Fullscreen()};
}

void Platform::Present(const DrawList& list) {
    Draw(list);
    Show(list);
}

bool Platform::Prepare(const QuadCommand& quad, bool now) { return !_impl->images || _impl->PrepareQuad(quad, now); }

void Platform::PrepareText(const TextCommand& text) {
    Impl& m = *_impl;
    if (!m.renderer || !m.text) return;
    const Viewport v = m.CurrentViewport();
    if (v.scale > 0) m.text->Prepare(text, v);
}

void Platform::MarkPictures() {
    if (_impl->images) _impl->images->Mark();
}

void Platform::FreeUnmarkedPictures() {
    if (_impl->images) _impl->images->FreeUnmarked();
#ifdef __GLIBC__
    // The pictures were made on helper threads, each with its own heap: what they freed goes back to the system.
    malloc_trim(0);
#endif
}

void Platform::Draw(const DrawList& list) {
    if (_impl->renderer) _impl->DrawFrame(list);
}

void Platform::Show(const DrawList& list) {
    Impl& m = *_impl;
    if (!m.renderer) return;
    const double start = NowSeconds();
    SDL_RenderPresent(m.renderer);
    _showSeconds += NowSeconds() - start;
    if (m.window) m.lastFrame = list;
}

bool Platform::SaveScreenshot(const std::string& pngPath) {
    Impl& m = *_impl;
    SDL_Surface* shot = nullptr;
    if (m.surface) {
        SDL_RenderFlush(m.renderer);
        shot = SDL_ConvertSurfaceFormat(m.surface, SDL_PIXELFORMAT_RGB24, 0);
    } else {
        int w, h;
        m.OutputSize(w, h);
        m.DrawFrame(m.lastFrame);
        shot = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24) : nullptr;
        if (shot && SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) != 0) {
            SDL_FreeSurface(shot);
            shot = nullptr;
        }
    }
    if (!shot) {
        m.log.Error("cannot take a screenshot for '" + pngPath + "': " + SDL_GetError());
        return false;
    }
    // Written beside the target and renamed, so an interrupted save never leaves half a PNG under the name.
    std::string temp = pngPath + ".tmp";
    bool ok = IMG_SavePNG(shot, temp.c_str()) == 0;
    std::string reason = ok ? "" : IMG_GetError();
    SDL_FreeSurface(shot);
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(temp, pngPath, ec);
        if (ec) {
            ok = false;
            reason = ec.message();
        }
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        m.log.Error("cannot write the screenshot '" + pngPath + "': " + reason);
    }
    return ok;
}

double Platform::NowSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _impl->start).count();
}

AudioOut* Platform::Audio() { return _impl->audio.get(); }

Vec2 Platform::MeasureText(const std::string& text, float fontSize, float wrapWidth) {
    return _impl->text->Measure(text, fontSize, wrapWidth);
}

void Platform::Resize(int width, int height) {
    Impl& m = *_impl;
    width = std::clamp(width, 1, kMaxSurfaceSide);
    height = std::clamp(height, 1, kMaxSurfaceSide);
    if (m.window) {
        SDL_SetWindowSize(m.window, width, height);
        return;
    }
    if (m.surface && m.surface->w == width && m.surface->h == height) return;
    // Textures belong to the renderer, so they go first and are made again at the new size.
    m.images->Reset(nullptr);
    m.text->Reset(nullptr);
    SDL_DestroyRenderer(m.renderer);
    m.renderer = nullptr;
    SDL_FreeSurface(m.surface);
    m.surface = nullptr;
    if (!m.CreateOffscreenTarget(width, height)) {
        // Keep drawing somewhere: fall back to the size that worked before.
        m.CreateOffscreenTarget(m.options.width, m.options.height);
    } else {
        m.options.width = width;
        m.options.height = height;
    }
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

bool Platform::IsOffscreen() const { return _impl->surface != nullptr; }

Platform::CacheStats Platform::Caches() const { return {_impl->images->TextureCount(), _impl->text->CachedLabels()}; }

}  // namespace engine
