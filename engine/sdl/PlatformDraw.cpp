// SPDX-License-Identifier: MIT
// The SDL platform's drawing: a frame's draw list in the letterboxed game area (quads with nine-slice borders, tiling
// and mirroring, text labels), pictures prepared ahead, showing the frame, and screenshots.
#include "engine/sdl/PlatformImpl.h"

#include <SDL2/SDL_image.h>
#ifdef __GLIBC__  // known once a standard header is in
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>

#include "engine/sdl/SoftBlit.h"

namespace engine {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 255)); }

PixelRect Intersect(PixelRect a, PixelRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

/// Nearest whole pixel; far-off values stay far off without overflowing.
int Round(float v) { return static_cast<int>(std::lround(std::clamp(v, -1e8f, 1e8f))); }

}  // namespace

bool Platform::Impl::CreateOffscreenTarget(int w, int h) {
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

void Platform::Impl::SetClip(PixelRect r) {
    if (clipSet && r == currentClip) return;
    SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    SDL_RenderSetClipRect(renderer, &rect);
    currentClip = r;
    clipSet = true;
}

/// Sets the clip for a command; false when nothing of it can show.
bool Platform::Impl::ApplyClip(const std::optional<LogicalRect>& clip) {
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

void Platform::Impl::DrawFrame(const DrawList& list) {
    if (!renderer) return;
    images->NewFrame();
    text->NewFrame();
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

SDL_Rect Platform::Impl::ClipRect() const {
    return {currentClip.x0, currentClip.y0, currentClip.x1 - currentClip.x0, currentClip.y1 - currentClip.y0};
}

void Platform::Impl::FillRect(Vec2 center, float w, float h, float angle, SDL_Color color) {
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
bool Platform::Impl::PrepareQuad(const QuadCommand& q, bool now) {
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

void Platform::Impl::DrawQuad(const QuadCommand& q) {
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

}  // namespace engine
