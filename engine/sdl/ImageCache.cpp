// SPDX-License-Identifier: MIT
#include "engine/sdl/ImageCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/sdl/ImageFile.h"
#include "engine/sdl/SoftBlit.h"

namespace engine {

// Turns image names into textures for the current renderer, keeping one Source per name that
// records what was found on disk, failures included. Get serves a PNG as a single texture and an
// SVG as a set of rasterized sizes; a size not yet held is made at once, or on a helper thread
// while a near one is drawn. Prefetch starts such work early, and Collect turns finished surfaces
// into textures on the calling thread. Evict uses lastUse and the frame number to bring the SVG
// pixel total back under its limit.
struct ImageCache::Source {
    bool missing = false;
    bool svg = false;
    std::string bytes;  // the SVG document, kept to rasterize further sizes
    // The SVG's size in whole pixels, from which BucketFor takes proportions and scale; a PNG
    // leaves both at 0.
    int naturalWidth = 0, naturalHeight = 0;
    ImageTexture png;                   // PNG: loaded once
    std::map<int, ImageTexture> sizes;  // SVG: by long-side bucket
    std::map<int, std::future<SDL_Surface*>> ahead;  // SVG: sizes being rasterized on a helper thread
};

namespace {

bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// An image name stays inside the art folder: relative, with no "." or ".." parts.
bool IsSafeName(const std::string& name) {
    std::filesystem::path p(name);
    if (name.empty() || p.is_absolute() || p.has_root_name() || name.find('\\') != std::string::npos) return false;
    // A trailing slash yields an empty last part, so "ui/" is refused just as "../x" is, while
    // "ui/coin" passes.
    for (const auto& part : p)
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

}  // namespace

ImageCache::ImageCache(SDL_Renderer* renderer, std::string artDir, Log& log)
    : _renderer(nullptr), _artDir(std::move(artDir)), _log(log) {
    Reset(renderer);
}

// The renderer must still exist here, since SDL destroys a renderer's textures along with it.
ImageCache::~ImageCache() {
    DropInFlight();
    DropTextures();
}

namespace {

/// Rasterizes an SVG document with its long side (width when wide) at bucket pixels; null when it cannot.
SDL_Surface* RasterizeSvg(const std::string& bytes, bool wide, int bucket) {
    // The stream points into bytes without copying, so bytes must outlive it.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The side given as 0 follows from the proportions. The loader leaves the stream open, hence
    // the close below.
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, wide ? bucket : 0, wide ? 0 : bucket) : nullptr;
    if (rw) SDL_RWclose(rw);
    return surface;
}

}  // namespace

void ImageCache::DropInFlight() {
    for (auto& [name, src] : _sources) {
        // get() waits for the helper to finish and takes over its surface, which would leak if the
        // future were dropped unread.
        for (auto& [bucket, f] : src->ahead)
            if (SDL_Surface* s = f.get()) SDL_FreeSurface(s);
        src->ahead.clear();
    }
    _inFlight = 0;
}

// Takes ownership of surface and frees it on every path. An empty result means failure: a null
// surface, a failed conversion or a failed texture.
ImageTexture ImageCache::MakeTexture(SDL_Surface* surface) {
    ImageTexture t;
    if (!surface) return t;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) return t;
    t.texture = SDL_CreateTextureFromSurface(_renderer, argb);
    if (!t.texture) {
        SDL_FreeSurface(argb);
        return t;
    }
    t.width = argb->w;
    t.height = argb->h;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    if (_keepPixels) {
        // Comes after the texture is made, because the texture blends with straight alpha while
        // the kept copy is premultiplied in place.
        PremultiplyAlpha(argb);
        t.pixels = argb;
    } else {
        SDL_FreeSurface(argb);
    }
    return t;
}

void ImageCache::Free(ImageTexture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    if (t.pixels) SDL_FreeSurface(t.pixels);
    t = {};
}

// Powers of two grow by 3/2 and the sizes between them by 4/3. For 50 pixels the walk is 8, 12,
// 16, 24, 32, 48, 64. With a limit of 3000 and a larger need it stops at 3072, and the minimum
// gives 3000.
int ImageCache::Bucket(float pixels, int limit) {
    // 8, 12, 16, 24, 32, 48, ...: each step at most 1.5x the last, so a texture is never scaled down by more.
    int size = 8;
    while (size < pixels && size < limit) size = (size & (size - 1)) == 0 ? size * 3 / 2 : size * 4 / 3;
    return std::min(size, limit);
}

// The entries stay, with their SVG text and missing flags, so a later Get can rebuild textures
// without looking the names up again.
void ImageCache::DropTextures() {
    for (auto& [name, src] : _sources) {
        Free(src->png);
        for (auto& [bucket, t] : src->sizes) Free(t);
        src->sizes.clear();
    }
    _rasterPixels = 0;
}

// Textures are destroyed before _renderer changes, so call this while the old renderer still
// exists. keepPixels applies to the textures made afterwards.
void ImageCache::Reset(SDL_Renderer* renderer, bool keepPixels) {
    DropInFlight();
    DropTextures();
    _renderer = renderer;
    _keepPixels = keepPixels;
    // The cap holds even if the renderer reports more, or reports nothing; a reported 2048 lowers
    // it to 2048.
    _maxTexture = 4096;
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
        if (info.max_texture_width > 0) _maxTexture = std::min(_maxTexture, info.max_texture_width);
        if (info.max_texture_height > 0) _maxTexture = std::min(_maxTexture, info.max_texture_height);
    }
}

std::size_t ImageCache::TextureCount() const {
    std::size_t n = 0;
    for (const auto& [name, src] : _sources) n += src->sizes.size() + (src->png.texture ? 1 : 0);
    return n;
}

// Each name is looked up on disk once. Failures are stored too, so their warning is not repeated
// at every draw, and a file added later goes unnoticed.
ImageCache::Source* ImageCache::Find(const std::string& name) {
    auto it = _sources.find(name);
    if (it != _sources.end()) return it->second.get();
    auto src = std::make_unique<Source>();
    namespace fs = std::filesystem;
    if (!IsSafeName(name)) {
        _log.Warning("image name '" + name + "' does not name a file inside the art folder; drawing a placeholder");
        src->missing = true;
    } else {
        fs::path svgPath = fs::path(_artDir) / (name + ".svg");
        fs::path pngPath = fs::path(_artDir) / (name + ".png");
        std::error_code ec;
        // The SVG wins when both files exist.
        if (fs::is_regular_file(svgPath, ec)) {
            src->svg = true;
            bool sized = false;
            if (ReadFile(svgPath, src->bytes))
                sized = NaturalSize(src->bytes, src->naturalWidth, src->naturalHeight) ||
                        RasterizedNaturalSize(src->bytes, src->naturalWidth, src->naturalHeight);
            if (!sized) {
                _log.Warning("cannot read image '" + svgPath.string() + "'; drawing a placeholder");
                src->missing = true;
            }
        } else if (fs::is_regular_file(pngPath, ec)) {
            // Loaded on first use with a renderer (below), so a renderer change reloads it.
            src->svg = false;
            // For a PNG, bytes holds the path that Get passes to IMG_Load, not the file's
            // contents.
            src->bytes = pngPath.string();
        } else {
            _log.Warning("missing image '" + name + "' (no " + svgPath.string() + " or .png); drawing a placeholder");
            src->missing = true;
        }
    }
    return _sources.emplace(name, std::move(src)).first->second.get();
}

bool ImageCache::NaturalSize(std::string_view svg, int& width, int& height) {
    ImageHeader h = ReadSvgHeader(svg);
    if (!h.ok) return false;
    // The rasterizer makes a surface of the declared size rounded up.
    width = static_cast<int>(std::ceil(h.width));
    // A declared 10.2 by 20 becomes 11 by 20.
    height = static_cast<int>(std::ceil(h.height));
    return width > 0 && height > 0;
}

// The slower way, used when the header gives no size: with both sides 0 the document is rasterized
// at its own size just to measure it.
bool ImageCache::RasterizedNaturalSize(const std::string& svg, int& width, int& height) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* natural = rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    bool ok = natural && natural->w > 0 && natural->h > 0;
    if (ok) {
        width = natural->w;
        height = natural->h;
    }
    if (natural) SDL_FreeSurface(natural);
    return ok;
}

void ImageCache::Evict() {
    while (_rasterPixels > kMaxPixels) {
        Source* oldestSource = nullptr;
        int oldestBucket = 0;
        // Starting at the current frame with a strict comparison spares textures used in this
        // frame, which may be about to be drawn. The total can stay above kMaxPixels until a later
        // call.
        uint64_t oldest = _frame;
        for (auto& [name, src] : _sources)
            for (auto& [bucket, t] : src->sizes)
                if (t.lastUse < oldest) {
                    oldest = t.lastUse;
                    oldestSource = src.get();
                    oldestBucket = bucket;
                }
        if (!oldestSource) return;  // all drawn this frame: held until a later frame
        auto it = oldestSource->sizes.find(oldestBucket);
        _rasterPixels -= static_cast<long long>(it->second.width) * it->second.height;
        Free(it->second);
        oldestSource->sizes.erase(it);
    }
}

// The caller gets a copy of the record while the cache keeps the texture, which Evict may free in
// a later frame. Ask again each frame instead of holding on to it.
ImageTexture ImageCache::Get(const std::string& name, float needWidth, float needHeight) {
    Source* src = Find(name);
    if (src->missing || !_renderer) return {};
    if (!src->svg) {
        if (!src->png.texture) {
            src->png = MakeTexture(IMG_Load(src->bytes.c_str()));
            if (!src->png.texture) {
                _log.Warning("cannot read image '" + src->bytes + "': " + IMG_GetError() + "; drawing a placeholder");
                // Keeps a broken file from being opened again at every draw.
                src->missing = true;
            }
        }
        return src->png;
    }
    const int bucket = BucketFor(*src, needWidth, needHeight);
    auto it = src->sizes.find(bucket);
    if (it != src->sizes.end()) {
        it->second.lastUse = _frame;
        return it->second;
    }
    // A window draws a size it does not hold yet with the nearest size it holds, scaled, while the exact one is
    // rasterized on a helper thread (it shows from a later frame on): a picture prepared at a slightly different
    // size never stalls a frame.
    auto standIn = [&]() -> ImageTexture* {
        if (!_standIns || src->sizes.empty()) return nullptr;
        ImageTexture* best = nullptr;
        float bestFar = 0;
        for (auto& [b, t] : src->sizes) {
            // Distance is measured on a log scale, so half and double are equally far. For bucket
            // 64, size 32 scores 0.693 and size 128 scores 0.683: the 0.01 bonus lets the larger
            // one win the tie.
            const float far = std::fabs(std::log(static_cast<float>(b) / static_cast<float>(bucket))) - (b > bucket ? 0.01f : 0.f);
            if (!best || far < bestFar) {
                best = &t;
                bestFar = far;
            }
        }
        best->lastUse = _frame;
        return best;
    };
    if (auto ahead = src->ahead.find(bucket); ahead != src->ahead.end()) {
        if (ImageTexture* near = standIn()) return *near;
        // Being rasterized ahead: waiting for it beats starting again.
        SDL_Surface* surface = ahead->second.get();
        src->ahead.erase(ahead);
        --_inFlight;
        return Keep(name, *src, bucket, surface);
    }
#ifndef __EMSCRIPTEN__
    if (ImageTexture* near = standIn(); near && std::max(near->width, near->height) >= bucket &&
                                        std::max(near->width, near->height) <= 2 * bucket)
        return *near;  // a size at most twice as big scales down cleanly (a pulse, a board popping in)
    if (ImageTexture* near = standIn()) {
        // With the helper threads all busy (the preparer's work), the size is asked for again next frame.
        if (_inFlight < kMaxInFlight) {
            // std::async copies the SVG bytes, so the helper shares nothing with the Source. It
            // makes only a surface, because the renderer belongs to the calling thread.
            src->ahead.emplace(bucket, std::async(std::launch::async, RasterizeSvg, src->bytes,
                                                  src->naturalWidth >= src->naturalHeight, bucket));
            ++_inFlight;
        }
        return *near;
    }
#endif
    // With no size to stand in, the caller waits for the rasterizing here.
    return Keep(name, *src, bucket, RasterizeSvg(src->bytes, src->naturalWidth >= src->naturalHeight, bucket));
}

// The larger ratio wins, so the picture covers both needs. A 100 by 50 image needed at 30 by 30
// has ratios 0.3 and 0.6; its long side becomes 60 and the bucket 64. A zero or non-finite scale
// falls back to the natural size.
int ImageCache::BucketFor(const Source& src, float needWidth, float needHeight) const {
    float w = static_cast<float>(src.naturalWidth), h = static_cast<float>(src.naturalHeight);
    float scale = std::max(needWidth / w, needHeight / h);
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    bool wide = w >= h;
    return Bucket((wide ? w : h) * scale, _maxTexture);
}

ImageTexture ImageCache::Keep(const std::string& name, Source& src, int bucket, SDL_Surface* surface) {
    ImageTexture t = MakeTexture(surface);
    if (!t.texture) {
        _log.Warning("cannot rasterize image '" + name + "' at " + std::to_string(bucket) + " px: " + SDL_GetError());
        // One failed size gives up the whole image: later calls to Get return an empty texture
        // instead of trying again.
        src.missing = true;
        return {};
    }
    // Set before Evict runs, so the texture about to be returned cannot be the one evicted.
    t.lastUse = _frame;
    src.sizes.emplace(bucket, t);
    _rasterPixels += static_cast<long long>(t.width) * t.height;
    Evict();
    return t;
}

// False means the helpers are all busy and the caller should ask again later. True means the size
// is held, under way, or cannot be had. Collecting first gives back the places of finished
// helpers.
bool ImageCache::Prefetch(const std::string& name, float needWidth, float needHeight) {
    Collect();
    Source* src = Find(name);
    if (src->missing || !_renderer) return true;
    if (!src->svg) {
        Get(name, needWidth, needHeight);  // a PNG only loads
        return true;
    }
    const int bucket = BucketFor(*src, needWidth, needHeight);
    if (auto it = src->sizes.find(bucket); it != src->sizes.end()) {
        it->second.lastUse = _frame;
        return true;
    }
    if (src->ahead.count(bucket)) return true;
#ifdef __EMSCRIPTEN__
    // The page has no threads: the picture is made here and now.
    Get(name, needWidth, needHeight);
    return true;
#endif
    if (_inFlight >= kMaxInFlight) return false;
    src->ahead.emplace(bucket, std::async(std::launch::async, RasterizeSvg, src->bytes,
                                          src->naturalWidth >= src->naturalHeight, bucket));
    ++_inFlight;
    return true;
}

// Frees the SVG sizes last used before _mark. PNG textures and sizes still with a helper are left
// alone.
void ImageCache::FreeUnmarked() {
    for (auto& [name, src] : _sources)
        for (auto it = src->sizes.begin(); it != src->sizes.end();) {
            if (it->second.lastUse >= _mark) {
                ++it;
                continue;
            }
            _rasterPixels -= static_cast<long long>(it->second.width) * it->second.height;
            Free(it->second);
            it = src->sizes.erase(it);
        }
}

void ImageCache::Collect() {
    if (_inFlight == 0) return;
    for (auto& [name, src] : _sources)
        for (auto it = src->ahead.begin(); it != src->ahead.end();) {
            // A zero timeout only asks whether the helper is done, so this never waits for one.
            if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++it;
                continue;
            }
            SDL_Surface* surface = it->second.get();
            const int bucket = it->first;
            // The future is spent after get(), so it leaves the map before anything else can call
            // get() on it again.
            it = src->ahead.erase(it);
            --_inFlight;
            // Keep takes the surface over, and treats a null one as a failed image. A surface for
            // a size already held is freed instead.
            if (!src->sizes.count(bucket)) Keep(name, *src, bucket, surface);
            else if (surface) SDL_FreeSurface(surface);
        }
}

}  // namespace engine
