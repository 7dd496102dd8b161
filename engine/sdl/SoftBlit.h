// SPDX-License-Identifier: MIT
#pragma once
// Fast drawing straight into the offscreen surface: scaled, turned and tinted image copies and filled rectangles.
//
// SDL's software renderer turns an image through temporary surfaces and blends scaled or tinted copies per pixel
// in generic code, several times too slow for a busy frame; these do the same work in one pass.
struct SDL_Surface;
struct SDL_Rect;

namespace engine {

/// Where a piece lands: the rectangle before turning and its turn about a pivot, in target pixels (y down).
struct SoftPlacement {
    float x = 0, y = 0, w = 0, h = 0;  ///< target pixels
    float angle = 0;                   ///< degrees, clockwise on the target (SDL's sense)
    float pivotX = 0, pivotY = 0;      ///< target pixels
    bool flipH = false, flipV = false;
};

/// Converts ARGB8888 pixels to premultiplied alpha in place (the form SoftBlit reads).
void PremultiplyAlpha(SDL_Surface* surface);

/// Lays srcRect of src (ARGB8888, premultiplied) over dst (ARGB8888, opaque) with blending, every channel
/// multiplied by the tint bytes, sampling the nearest texel and writing only inside clip. A target pixel is
/// covered when its centre falls inside the placed rectangle.
void SoftBlit(const SDL_Surface* src, const SDL_Rect& srcRect, SDL_Surface* dst, const SDL_Rect& clip,
              const SoftPlacement& placement, unsigned char r, unsigned char g, unsigned char b, unsigned char a);

/// Fills the placed rectangle with a colour (straight r, g, b, a bytes) over dst, inside clip.
void SoftFill(SDL_Surface* dst, const SDL_Rect& clip, const SoftPlacement& placement, unsigned char r, unsigned char g,
              unsigned char b, unsigned char a);

/// Lays src over dst at (x, y) with straight (non-premultiplied) alpha; both surfaces ARGB8888.
void BlitOver(SDL_Surface* src, SDL_Surface* dst, int x, int y);

/// The surface in ARGB8888: itself when it already is, else a converted copy (the original is freed); null stays null.
SDL_Surface* ToArgb(SDL_Surface* s);

}  // namespace engine
