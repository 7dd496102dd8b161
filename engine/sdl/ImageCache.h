#pragma once
// Textures for the art folder's images: SVGs rasterized at the size they are drawn, PNGs loaded once.
#include <map>
#include <memory>
#include <string>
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
};

/// Looks images up by name ("cards/inv_bee" = <artDir>/cards/inv_bee.svg, else .png). An SVG is rasterized per
/// size bucket (steps of about 1.5x), so a sprite that pulses reuses one texture and scales it. A missing or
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
    /// Drops every texture and points the cache at another renderer (or none); keepPixels also keeps each
    /// image's pixels for drawing straight into a software surface.
    void Reset(SDL_Renderer* renderer, bool keepPixels = false);
    /// Rasterized or loaded textures currently held.
    std::size_t TextureCount() const;
    /// The raster size bucket for a long side of this many pixels: 8, 12, 16, 24, 32, 48, ... up to the limit.
    static int Bucket(float pixels, int limit = 4096);

private:
    struct Source;
    Source* Find(const std::string& name);
    void DropTextures();
    ImageTexture MakeTexture(SDL_Surface* surface);
    static void Free(ImageTexture& texture);

    SDL_Renderer* _renderer;
    std::string _artDir;
    Log& _log;
    bool _keepPixels = false;
    int _maxTexture = 4096;
    std::unordered_map<std::string, std::unique_ptr<Source>> _sources;
};

}  // namespace engine
