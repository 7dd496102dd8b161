// SPDX-License-Identifier: MIT
// The font file: reading it, telling what is wrong with one, and finding the system's default.
#include "engine/sdl/FontFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/sdl/TextRenderer.h"

namespace engine {

std::string ReadFontBytes(const std::string& fontPath) {
    std::string bytes;
    std::error_code ec;
    // Only a regular file: a FIFO would hold the start for good, and a device or a folder is no font.
    if (!std::filesystem::is_regular_file(fontPath, ec)) return bytes;
    std::ifstream in(fontPath, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes;
}

std::string TextRenderer::FontProblem(const std::string& fontPath) {
    const std::string bytes = ReadFontBytes(fontPath);
    if (bytes.empty()) return "cannot read the font file";
    if (TTF_Init() != 0) return std::string("cannot start the text renderer: ") + TTF_GetError();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, 16) : nullptr;
    std::string why;
    if (font)
        TTF_CloseFont(font);
    else
        why = std::string("not a usable font: ") + TTF_GetError();
    TTF_Quit();
    return why;
}

std::string FindDefaultFont() {
    namespace fs = std::filesystem;
    std::string found;
    if (std::FILE* pipe = popen("fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null", "r")) {
        char buffer[4096];
        std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        found.assign(buffer, n);
        while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
    }
    std::error_code ec;
    if (!found.empty() && fs::is_regular_file(found, ec)) return found;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

}  // namespace engine
