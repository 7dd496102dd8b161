// SPDX-License-Identifier: MIT
#pragma once
// Textures for the art folder's images: SVGs rasterized at the size they are drawn, PNGs loaded once.
#include <map>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Log;

/// A texture ready to draw and its size in texture pixels.
struct ImageTexture {
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr;  ///< the same image as ARGB8888 pixels, kept only when asked for
    int width = 0, height = 0;
    uint64_t lastUse = 0;  ///< the frame it was last drawn in
};

/// Looks images up by name ("cards/inv_bee" = <artDir>/cards/inv_bee.svg, else .png). An SVG is rasterized per
/// size bucket (steps of about 1.5x), so a sprite that pulses reuses one texture and scales it; its natural size
/// comes from its header, so each picture is rasterized only at the sizes it is drawn. The rasterized sizes are held
/// up to kMaxPixels, the least recently drawn going first (never one drawn in the current frame). A missing or
/// unreadable image is warned about once per name.
class ImageCache {
public:
    /// Reads images from artDir and makes textures with the renderer.
    ImageCache(SDL_Renderer* renderer, std::string artDir, Log& log);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The texture of an image whose full width should span about needWidth texture pixels and its full height
    /// needHeight (the larger need wins; aspect is kept); an empty texture when the image is missing.
    ImageTexture Get(const std::string& name, float needWidth, float needHeight);
    /// Makes the texture Get would return for these needs ready ahead: an SVG not held at that size is rasterized
    /// on a helper thread and becomes a texture at a later Collect (or at once when Get asks for it first). False
    /// when kMaxInFlight pictures are being rasterized already: ask again later.
    bool Prefetch(const std::string& name, float needWidth, float needHeight);
    /// Turns the pictures rasterized ahead that are done into textures (called at each frame's start).
    void Collect();
    /// From the next frame on, textures that are neither drawn nor prepared can go (FreeUnmarked).
    void Mark() { _mark = _frame + 1; }
    /// Frees the rasterized textures neither drawn nor prepared since Mark.
    void FreeUnmarked();
    /// A window's cache: a size not held yet is drawn with the nearest size held while the exact one is made on a
    /// helper thread. Off (the default) for an offscreen surface, whose pictures are always the exact size.
    void UseStandIns(bool on) { _standIns = on; }
    /// Pictures being rasterized ahead now.
    std::size_t InFlight() const { return _inFlight; }
    /// Most pictures rasterized ahead at once.
    static constexpr std::size_t kMaxInFlight = 2;
    /// Drops every texture and points the cache at another renderer (or none); keepPixels also keeps each
    /// image's pixels for drawing straight into a software surface.
    void Reset(SDL_Renderer* renderer, bool keepPixels = false);
    /// Rasterized or loaded textures currently held.
    std::size_t TextureCount() const;
    /// Pixels of the rasterized SVG textures held.
    long long RasterPixels() const { return _rasterPixels; }
    /// Starts a frame: textures drawn from now on are the current frame's, which eviction keeps.
    void NewFrame() {
        ++_frame;
        Collect();
    }
    /// Most pixels of rasterized SVG textures held at once (48 MB of ARGB).
    static constexpr long long kMaxPixels = 12LL * 1024 * 1024;
    /// The size an SVG rasterizes at when no size is asked for, read from its header (width and height, else its
    /// viewBox, rounded up to whole pixels); false when the header does not tell.
    static bool NaturalSize(std::string_view svg, int& width, int& height);
    /// The same size found by rasterizing the whole picture (slow; the fallback when the header does not tell).
    static bool RasterizedNaturalSize(const std::string& svg, int& width, int& height);
    /// The raster size bucket for a long side of this many pixels: 8, 12, 16, 24, 32, 48, ... up to the limit.
    static int Bucket(float pixels, int limit = 4096);

private:
    struct Source;
    Source* Find(const std::string& name);
    /// The long-side bucket Get picks for an SVG source and these needs.
    int BucketFor(const Source& src, float needWidth, float needHeight) const;
    /// Adds a rasterized surface as the source's texture at a bucket (or marks the source missing).
    ImageTexture Keep(const std::string& name, Source& src, int bucket, SDL_Surface* surface);
    /// Waits for every picture still being rasterized ahead and drops them.
    void DropInFlight();
    void DropTextures();
    /// Drops the least recently drawn rasterized textures until the held pixels fit kMaxPixels.
    void Evict();
    ImageTexture MakeTexture(SDL_Surface* surface);
    static void Free(ImageTexture& texture);

    SDL_Renderer* _renderer;
    std::string _artDir;
    Log& _log;
    bool _keepPixels = false;
    int _maxTexture = 4096;
    std::unordered_map<std::string, std::unique_ptr<Source>> _sources;
    long long _rasterPixels = 0;
    std::size_t _inFlight = 0;
    uint64_t _mark = 0;
    bool _standIns = false;
    uint64_t _frame = 0;
};

}  // namespace engine
