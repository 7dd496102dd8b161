// SPDX-License-Identifier: MIT
// Renders Deckguard's SVG art exactly as the game rasterizes it (SDL2_image), to PNG files for review.
//
//   svgpreview IN.svg OUT.png [WIDTH [HEIGHT]]
//       One file at its own size, or fitted into WIDTH x HEIGHT pixels (aspect kept).
//   svgpreview --sheet OUT.png CELL COLUMNS [--bg RRGGBB] IN.svg...
//       A contact sheet: every file fitted into a CELL x CELL square, laid out COLUMNS wide on a
//       checkerboard (or a flat colour with --bg), in the order given. The grid position of each
//       file is printed so a picture can be traced back to its file.
//
// Build by hand (not part of the game build):
//   g++ -std=c++20 tools/svgpreview.cpp $(pkg-config --cflags --libs sdl2 SDL2_image) -o /tmp/svgpreview

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Rasterizes an SVG file fitted into width x height pixels (0 x 0 keeps its own size); null on failure.
SDL_Surface* LoadSvg(const std::string& path, int width, int height)
{
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        std::fprintf(stderr, "svgpreview: cannot open %s: %s\n", path.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (!surface) {
        std::fprintf(stderr, "svgpreview: cannot rasterize %s: %s\n", path.c_str(), IMG_GetError());
    }
    return surface;
}

/// Fills a surface with a grey checkerboard of square tiles of the given size in pixels.
void FillCheckerboard(SDL_Surface* target, int tile)
{
    const Uint32 light = SDL_MapRGB(target->format, 200, 200, 200);
    const Uint32 dark = SDL_MapRGB(target->format, 150, 150, 150);
    for (int y = 0; y < target->h; y += tile) {
        for (int x = 0; x < target->w; x += tile) {
            SDL_Rect r{x, y, tile, tile};
            SDL_FillRect(target, &r, ((x / tile + y / tile) % 2) ? dark : light);
        }
    }
}

/// Parses a RRGGBB hex colour; false when it is not one.
bool ParseHex(const std::string& text, Uint8& r, Uint8& g, Uint8& b)
{
    if (text.size() != 6) {
        return false;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0') {
        return false;
    }
    r = static_cast<Uint8>(v >> 16);
    g = static_cast<Uint8>(v >> 8);
    b = static_cast<Uint8>(v);
    return true;
}

/// Saves a surface as PNG; false (with a message) on failure.
bool Save(SDL_Surface* surface, const std::string& path)
{
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        std::fprintf(stderr, "svgpreview: cannot write %s: %s\n", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

/// Renders one file to one PNG; returns the process exit code.
int RenderOne(int argc, char** argv)
{
    const int width = argc > 3 ? std::atoi(argv[3]) : 0;
    const int height = argc > 4 ? std::atoi(argv[4]) : width;
    SDL_Surface* surface = LoadSvg(argv[1], width, height);
    if (!surface) {
        return 1;
    }
    std::printf("%s: %dx%d\n", argv[1], surface->w, surface->h);
    const bool ok = Save(surface, argv[2]);
    SDL_FreeSurface(surface);
    return ok ? 0 : 1;
}

/// Lays many files onto one checkerboard PNG; returns the process exit code.
int RenderSheet(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: svgpreview --sheet OUT.png CELL COLUMNS [--bg RRGGBB] IN.svg...\n");
        return 2;
    }
    const std::string out = argv[2];
    const int cell = std::atoi(argv[3]);
    const int columns = std::atoi(argv[4]);
    if (cell <= 0 || columns <= 0) {
        std::fprintf(stderr, "svgpreview: CELL and COLUMNS must be positive\n");
        return 2;
    }
    int first = 5;
    bool flat = false;
    Uint8 br = 0, bg = 0, bb = 0;
    if (std::string(argv[first]) == "--bg" && first + 1 < argc) {
        if (!ParseHex(argv[first + 1], br, bg, bb)) {
            std::fprintf(stderr, "svgpreview: --bg wants RRGGBB\n");
            return 2;
        }
        flat = true;
        first += 2;
    }
    std::vector<std::string> files(argv + first, argv + argc);
    if (files.empty()) {
        std::fprintf(stderr, "svgpreview: no input files\n");
        return 2;
    }
    const int gap = 8;
    const int cols = std::min<int>(columns, static_cast<int>(files.size()));
    const int rows = (static_cast<int>(files.size()) + cols - 1) / cols;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cols * (cell + gap) + gap, rows * (cell + gap) + gap, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!sheet) {
        std::fprintf(stderr, "svgpreview: %s\n", SDL_GetError());
        return 1;
    }
    if (flat) {
        SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, br, bg, bb));
    } else {
        FillCheckerboard(sheet, 16);
    }
    int failures = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const int col = static_cast<int>(i) % cols;
        const int row = static_cast<int>(i) / cols;
        std::printf("[%d,%d] %s\n", row, col, files[i].c_str());
        SDL_Surface* art = LoadSvg(files[i], cell, cell);
        if (!art) {
            ++failures;
            continue;
        }
        SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
        SDL_Rect dst{gap + col * (cell + gap) + (cell - art->w) / 2, gap + row * (cell + gap) + (cell - art->h) / 2,
                     art->w, art->h};
        SDL_BlitSurface(art, nullptr, sheet, &dst);
        SDL_FreeSurface(art);
    }
    const bool ok = Save(sheet, out);
    SDL_FreeSurface(sheet);
    return ok && failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--sheet") {
        return RenderSheet(argc, argv);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: svgpreview IN.svg OUT.png [WIDTH [HEIGHT]]\n"
                             "       svgpreview --sheet OUT.png CELL COLUMNS [--bg RRGGBB] IN.svg...\n");
        return 2;
    }
    return RenderOne(argc, argv);
}
