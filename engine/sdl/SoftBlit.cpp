// SPDX-License-Identifier: MIT
#include "engine/sdl/SoftBlit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Math.h"

namespace engine {

namespace {

/// a * b / 255 for bytes, rounded.
inline Uint32 Mul255(Uint32 a, Uint32 b) {
    Uint32 t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

/// Every channel of an ARGB pixel times k / 255 (rounded), two channels per multiply.
inline Uint32 Scale(Uint32 p, Uint32 k) {
    Uint32 rb = (p & 0x00FF00FFu) * k + 0x00800080u;
    Uint32 ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

/// Each channel of an ARGB pixel times its own factor / 255 (rounded).
inline Uint32 ScaleEach(Uint32 p, Uint32 ka, Uint32 kr, Uint32 kg, Uint32 kb) {
    Uint32 rb = ((((p >> 16) & 0xFFu) * kr) << 16) + (p & 0xFFu) * kb + 0x00800080u;
    Uint32 ag = (((p >> 24) * ka) << 16) + ((p >> 8) & 0xFFu) * kg + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

enum class Tint { None, Alpha, Color };

#if defined(__SSE2__)
/// Each 16-bit lane divided by 255, rounded (for products of two bytes).
inline __m128i Div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

/// Two premultiplied pixels (16-bit lanes) laid over two target pixels.
inline __m128i Over(__m128i src, __m128i dst) {
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);  // each pixel's alpha in 4 lanes
    __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return _mm_add_epi16(src, Div255(_mm_mullo_epi16(dst, keep)));
}
#endif

/// One row: texels from (fu, fv) stepping (fdu, fdv) in 16.16 fixed point, laid over row[first..last), four
/// pixels at a time where SSE2 is there.
template <Tint mode>
void BlitRow(Uint32* row, int first, int last, const Uint8* base, int pitch, int fu, int fv, int fdu, int fdv,
             Uint32 ka, Uint32 kr, Uint32 kg, Uint32 kb) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i tint =
        _mm_set_epi16(static_cast<short>(ka), static_cast<short>(kr), static_cast<short>(kg), static_cast<short>(kb),
                      static_cast<short>(ka), static_cast<short>(kr), static_cast<short>(kg), static_cast<short>(kb));
    for (; first + 4 <= last; first += 4) {
        Uint32 t0 = reinterpret_cast<const Uint32*>(base + (fv >> 16) * pitch)[fu >> 16];
        fu += fdu, fv += fdv;
        Uint32 t1 = reinterpret_cast<const Uint32*>(base + (fv >> 16) * pitch)[fu >> 16];
        fu += fdu, fv += fdv;
        Uint32 t2 = reinterpret_cast<const Uint32*>(base + (fv >> 16) * pitch)[fu >> 16];
        fu += fdu, fv += fdv;
        Uint32 t3 = reinterpret_cast<const Uint32*>(base + (fv >> 16) * pitch)[fu >> 16];
        fu += fdu, fv += fdv;
        if ((t0 | t1 | t2 | t3) == 0) continue;
        if constexpr (mode == Tint::None) {
            if ((t0 & t1 & t2 & t3) >> 24 == 255) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + first), _mm_set_epi32(t3, t2, t1, t0));
                continue;
            }
        }
        __m128i texels = _mm_set_epi32(t3, t2, t1, t0);
        __m128i lo = _mm_unpacklo_epi8(texels, zero), hi = _mm_unpackhi_epi8(texels, zero);
        if constexpr (mode != Tint::None) {
            lo = Div255(_mm_mullo_epi16(lo, tint));
            hi = Div255(_mm_mullo_epi16(hi, tint));
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first));
        lo = Over(lo, _mm_unpacklo_epi8(d, zero));
        hi = Over(hi, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + first), _mm_packus_epi16(lo, hi));
    }
#endif
    for (int x = first; x < last; ++x, fu += fdu, fv += fdv) {
        Uint32 sp = reinterpret_cast<const Uint32*>(base + (fv >> 16) * pitch)[fu >> 16];
        if (sp == 0) continue;  // a clear texel (premultiplied, so all zero)
        if constexpr (mode == Tint::Alpha) sp = Scale(sp, ka);
        if constexpr (mode == Tint::Color) sp = ScaleEach(sp, ka, kr, kg, kb);
        Uint32 sa = sp >> 24;
        row[x] = sa == 255 ? sp : sp + Scale(row[x], 255 - sa);
    }
}

}  // namespace

void PremultiplyAlpha(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint32 a = row[x] >> 24;
            row[x] = (Scale(row[x], a) & 0x00FFFFFFu) | (a << 24);
        }
    }
}

namespace {

bool Finite(const SoftPlacement& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.w) && std::isfinite(p.h) &&
           std::isfinite(p.angle) && std::isfinite(p.pivotX) && std::isfinite(p.pivotY);
}

/// The image sw x sh at base (rows pitch bytes apart) over dst; see SoftBlit.
void BlitPixels(const Uint8* base, int pitch, int sw, int sh, SDL_Surface* dst, const SDL_Rect& clip,
                const SoftPlacement& p, Uint32 tr, Uint32 tg, Uint32 tb, Uint32 ta) {
    if (!(p.w > 0) || !(p.h > 0) || sw <= 0 || sh <= 0 || ta == 0 || !Finite(p)) return;
    float rad = p.angle * kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < 4; ++i) {
        float lx = p.x + ((i & 1) ? p.w : 0) - p.pivotX, ly = p.y + ((i & 2) ? p.h : 0) - p.pivotY;
        float sx = p.pivotX + lx * c - ly * s, sy = p.pivotY + lx * s + ly * c;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    if (!(minX < dst->w) || !(minY < dst->h) || !(maxX > 0) || !(maxY > 0)) return;  // off the target, or NaN
    int x0 = std::max({static_cast<int>(std::floor(minX < 0 ? 0 : minX)), clip.x, 0});
    int y0 = std::max({static_cast<int>(std::floor(minY < 0 ? 0 : minY)), clip.y, 0});
    int x1 = std::min({static_cast<int>(std::ceil(std::min(maxX, float(dst->w)))), clip.x + clip.w, dst->w});
    int y1 = std::min({static_cast<int>(std::ceil(std::min(maxY, float(dst->h)))), clip.y + clip.h, dst->h});
    if (x1 <= x0 || y1 <= y0) return;

    // A target pixel centre maps back into the unrotated rectangle and on to a texel (u, v); both change
    // linearly along a row, by (c * kx, -s * ky) per pixel.
    const float kx = sw / p.w, ky = sh / p.h;
    const float dux = c * kx, dvx = -s * ky;
    if (std::abs(dux) > 16384 || std::abs(dvx) > 16384) return;  // a sliver thinner than any pixel
    constexpr float kOne = 65536.f;                              // u and v run in 16.16 fixed point
    const int fdu = static_cast<int>(std::lround((p.flipH ? -dux : dux) * kOne));
    const int fdv = static_cast<int>(std::lround((p.flipV ? -dvx : dvx) * kOne));
    const bool plain = tr == 255 && tg == 255 && tb == 255;
    // With premultiplied texels a tint is a per-channel scale; alpha scales by ta alone.
    const Uint32 kr = Mul255(tr, ta), kg = Mul255(tg, ta), kb = Mul255(tb, ta);

    // Narrows [lo, hi) to the columns where t0 + dt * i lies in [0, limit).
    auto narrow = [](float t0, float dt, float limit, float& lo, float& hi) {
        if (std::abs(dt) < 1e-9f) {
            if (t0 < 0 || t0 >= limit) hi = lo;
            return;
        }
        float a = -t0 / dt, b = (limit - t0) / dt;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };

    for (int y = y0; y < y1; ++y) {
        float ox = x0 + 0.5f - p.pivotX, oy = y + 0.5f - p.pivotY;
        float u = ((ox * c + oy * s) + p.pivotX - p.x) * kx;
        float v = ((-ox * s + oy * c) + p.pivotY - p.y) * ky;
        float lo = 0, hi = static_cast<float>(x1 - x0);
        narrow(u, dux, static_cast<float>(sw), lo, hi);
        narrow(v, dvx, static_cast<float>(sh), lo, hi);
        if (!(hi > lo)) continue;
        int first = std::max(0, static_cast<int>(std::ceil(lo - 1e-3f)));
        int last = std::min(x1 - x0, static_cast<int>(std::ceil(hi - 1e-3f)));
        if (last <= first) continue;
        float uf = u + dux * first, vf = v + dvx * first;
        if (p.flipH) uf = sw - uf;
        if (p.flipV) vf = sh - vf;
        int fu = static_cast<int>(std::lround(uf * kOne)), fv = static_cast<int>(std::lround(vf * kOne));
        // The texel position is linear along the row, so when both ends of the span fall on the image every
        // pixel between does: trim the ends (rounding can leave one pixel over) and the loop needs no bounds.
        auto inside = [&](int i) {
            int iu = (fu + fdu * (i - first)) >> 16, iv = (fv + fdv * (i - first)) >> 16;
            return iu >= 0 && iu < sw && iv >= 0 && iv < sh;
        };
        while (last > first && !inside(last - 1)) --last;
        while (first < last && !inside(first)) {
            ++first;
            fu += fdu;
            fv += fdv;
        }
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch) + x0;
        if (plain && ta == 255)
            BlitRow<Tint::None>(row, first, last, base, pitch, fu, fv, fdu, fdv, ta, kr, kg, kb);
        else if (plain)
            BlitRow<Tint::Alpha>(row, first, last, base, pitch, fu, fv, fdu, fdv, ta, kr, kg, kb);
        else
            BlitRow<Tint::Color>(row, first, last, base, pitch, fu, fv, fdu, fdv, ta, kr, kg, kb);
    }
}

}  // namespace

void SoftBlit(const SDL_Surface* src, const SDL_Rect& srcRect, SDL_Surface* dst, const SDL_Rect& clip,
              const SoftPlacement& placement, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    SDL_Rect inside{0, 0, src->w, src->h}, region;
    if (!SDL_IntersectRect(&srcRect, &inside, &region)) return;
    const Uint8* base = static_cast<const Uint8*>(src->pixels) + region.y * src->pitch + region.x * 4;
    if (region.w != srcRect.w || region.h != srcRect.h) {
        // Keep the mapping of the region that was asked for: shrink the placement to the part that exists.
        SoftPlacement part = placement;
        float sx = placement.w / srcRect.w, sy = placement.h / srcRect.h;
        float left = (region.x - srcRect.x) * sx, right = (srcRect.x + srcRect.w - region.x - region.w) * sx;
        float top = (region.y - srcRect.y) * sy, bottom = (srcRect.y + srcRect.h - region.y - region.h) * sy;
        part.x += placement.flipH ? right : left;
        part.y += placement.flipV ? bottom : top;
        part.w -= left + right;
        part.h -= top + bottom;
        BlitPixels(base, src->pitch, region.w, region.h, dst, clip, part, r, g, b, a);
        return;
    }
    BlitPixels(base, src->pitch, region.w, region.h, dst, clip, placement, r, g, b, a);
}

void SoftFill(SDL_Surface* dst, const SDL_Rect& clip, const SoftPlacement& p, unsigned char r, unsigned char g,
              unsigned char b, unsigned char a) {
    if (a == 0 || !(p.w > 0) || !(p.h > 0) || !Finite(p)) return;
    if (a == 255 && p.angle == 0) {
        // Pixels whose centres fall inside, as for an image.
        auto edge = [](float v, int limit) {
            return static_cast<int>(std::ceil(std::clamp(v - 0.5f, -1.f, limit + 1.f)));
        };
        int x0 = std::max({edge(p.x, dst->w), clip.x, 0});
        int y0 = std::max({edge(p.y, dst->h), clip.y, 0});
        int x1 = std::min({edge(p.x + p.w, dst->w), clip.x + clip.w, dst->w});
        int y1 = std::min({edge(p.y + p.h, dst->h), clip.y + clip.h, dst->h});
        Uint32 colour = 0xFF000000u | (Uint32(r) << 16) | (Uint32(g) << 8) | b;
        for (int y = y0; y < y1; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
            std::fill(row + x0, row + std::max(x0, x1), colour);
        }
        return;
    }
    static const Uint32 kWhite = 0xFFFFFFFFu;  // one opaque white texel, tinted to the colour
    BlitPixels(reinterpret_cast<const Uint8*>(&kWhite), 4, 1, 1, dst, clip, p, r, g, b, a);
}

void BlitOver(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
    for (int sy = 0; sy < src->h; ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= dst->h) continue;
        const Uint32* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
        Uint32* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
        for (int sx = 0; sx < src->w; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= dst->w) continue;
            Uint32 sp = s[sx];
            Uint32 sa = sp >> 24;
            if (sa == 0) continue;
            Uint32 dp = d[dx];
            Uint32 da = dp >> 24;
            if (sa == 255 || da == 0) {
                d[dx] = sp;
                continue;
            }
            Uint32 dw = da * (255 - sa) / 255;  // what still shows of dst
            Uint32 oa = sa + dw;
            auto mix = [&](int shift) {
                Uint32 sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                return ((sc * sa + dc * dw + oa / 2) / oa) << shift;
            };
            d[dx] = (oa << 24) | mix(16) | mix(8) | mix(0);
        }
    }
}

SDL_Surface* ToArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return c;
}

}  // namespace engine
