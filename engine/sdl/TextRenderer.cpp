// SPDX-License-Identifier: MIT
#include "engine/sdl/TextRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"
#include "engine/sdl/FontFile.h"
#include "engine/sdl/SoftBlit.h"

namespace engine {

namespace {

constexpr std::size_t kMaxFonts = 24;
constexpr std::size_t kMaxLabels = 384;
// Texture pixels over all cached labels, where an outlined label counts twice. At four bytes a
// pixel this allows about 32 MiB.
constexpr long long kMaxLabelPixels = 8LL * 1024 * 1024;
constexpr std::size_t kMaxMeasures = 2048;
constexpr int kMaxFontPixels = 1000;

// The whole pixel size a font is opened at, from 1 to 1000: 0.4 gives 1, 12.4 gives 12 and 1500
// gives 1000. Callers reject NaN first with !(fontSize > 0), since clamp would let it through.
int FontPixels(float size) {
    return static_cast<int>(std::lround(std::clamp(size, 1.f, static_cast<float>(kMaxFontPixels))));
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. Values outside the range are clamped, while
// NaN and both infinities become 0.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 255)); }

// Bytes in the character starting at i, read from its lead byte: 0xC3 gives 2. A stray
// continuation byte counts as 1, and a sequence cut off by the end of the string is shortened to
// what is left. Needs i < s.size().
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return std::min(n, s.size() - i);
}

}  // namespace

struct TextRenderer::Impl {
    Log& log;
    std::string fontPath;
    // SDL_RWFromConstMem reads this memory in place without copying it, so the bytes must stay
    // unchanged for as long as a font in the list is open.
    std::string fontBytes;
    SDL_Renderer* renderer = nullptr;
    bool warnedTexture = false;

    struct Font {
        int px, outline;
        TTF_Font* font;
    };
    std::list<Font> fonts;  // most recently used first

    // The outline and the fill are two textures of the same size, drawn one over the other, each faded with its own
    // alpha: a label whose fill and outline fade at different rates (a damage number) keeps its textures.
    struct Label {
        std::string key;
        std::string look;  // the key without the pixel size and outline width (the same text, colours and layout)
        int px = 0;
        SDL_Texture* texture;         // the fill
        SDL_Texture* edge;            // the outline, or null
        int width, height;            // texture pixels, outline margins included
        int outline;                  // outline margin, pixels
        int blockWidth, blockHeight;  // the lines without outline margins, pixels
    };
    std::list<Label> labels;  // most recently used first
    // Points into the list above. Moving a label to the front with splice keeps its iterator
    // valid, so the index changes only when a label is added or removed.
    std::unordered_map<std::string, std::list<Label>::iterator> labelIndex;
    long long labelPixels = 0;

    // Logical block sizes by font size, wrap width and text. They do not depend on the renderer,
    // so Reset leaves them alone.
    std::unordered_map<std::string, Vec2> measures;

    // A label whose size changes from frame to frame (a board popping in, a pulse) is drawn with a texture of the
    // same look at a near size, scaled, instead of being rendered again at every size it passes through; once a
    // size has been asked for kSteadyFrames frames running, it is rendered at that size.
    static constexpr int kSteadyFrames = 30;
    struct Run {
        int px = 0;
        uint64_t frame = 0;  // the last frame it was asked for
        int frames = 0;      // frames running
    };
    struct Look {
        std::vector<Run> runs;  // the sizes asked for lately that it did not hold
        std::vector<int> held;  // pixel sizes in the cache
    };
    std::unordered_map<std::string, Look> looks;
    uint64_t frame = 1;
    bool standIns = false;
    // A window renders new labels for at most this long a frame: one past it that has no stand-in shows from a
    // later frame (a page of new texts comes in over a few frames instead of stalling one).
    double renderBudget = 0.004;
    double renderedThisFrame = 0;

    explicit Impl(Log& l) : log(l) {}

    ~Impl() {
        DropLabels();
        for (auto& f : fonts) TTF_CloseFont(f.font);
    }

    // Finds or opens the font for a pixel size and outline, moving it to the front. The outline is
    // a setting of the font object, so plain and outlined glyphs use two objects. The pointer is
    // borrowed: it holds until enough other fonts are requested to push this one off the end of
    // the list. Null means the font could not be opened, and that is not remembered.
    TTF_Font* GetFont(int px, int outline) {
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            if (it->px == px && it->outline == outline) {
                fonts.splice(fonts.begin(), fonts, it);
                return it->font;
            }
        }
        SDL_RWops* rw = SDL_RWFromConstMem(fontBytes.data(), static_cast<int>(fontBytes.size()));
        // The 1 hands rw to SDL_ttf, which closes it with the font and also when opening fails.
        TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
        if (!f) return nullptr;
        if (outline > 0) TTF_SetFontOutline(f, outline);
        fonts.push_front({px, outline, f});
        if (fonts.size() > kMaxFonts) {
            TTF_CloseFont(fonts.back().font);
            fonts.pop_back();
        }
        return f;
    }

    void DropLabels() {
        for (auto& l : labels) {
            SDL_DestroyTexture(l.texture);
            SDL_DestroyTexture(l.edge);
        }
        labels.clear();
        labelIndex.clear();
        looks.clear();
        labelPixels = 0;
    }

    void EvictLabels() {
        while (labels.size() > 1 && (labels.size() > kMaxLabels || labelPixels > kMaxLabelPixels)) {
            Label& l = labels.back();
            labelPixels -= static_cast<long long>(l.width) * l.height * (l.edge ? 2 : 1);
            SDL_DestroyTexture(l.texture);
            SDL_DestroyTexture(l.edge);
            labelIndex.erase(l.key);
            if (auto lk = looks.find(l.look); lk != looks.end()) {
                std::erase(lk->second.held, l.px);
                if (lk->second.held.empty()) looks.erase(lk);
            }
            labels.pop_back();
        }
    }

    const Label* RenderLabel(const std::string& key, const std::string& look, const TextCommand& cmd, float wrapWidth,
                             int px, int outline, SDL_Color fill, SDL_Color edge, TextRenderer& owner) {
        std::vector<std::string> lines = owner.BreakLines(cmd.text, cmd.fontSize, wrapWidth);
        if (cmd.maxLines > 0 && static_cast<int>(lines.size()) > cmd.maxLines) lines.resize(cmd.maxLines);
        TTF_Font* fillFont = GetFont(px, 0);
        TTF_Font* edgeFont = outline > 0 ? GetFont(px, outline) : nullptr;
        if (!fillFont || (outline > 0 && !edgeFont)) return nullptr;
        int skip = TTF_FontLineSkip(fillFont);

        struct Line {
            SDL_Surface* fill = nullptr;
            SDL_Surface* edge = nullptr;
        };
        std::vector<Line> rendered(lines.size());
        int blockWidth = 0, height = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            rendered[i].fill = ToArgb(TTF_RenderUTF8_Blended(fillFont, lines[i].c_str(), fill));
            if (edgeFont) rendered[i].edge = ToArgb(TTF_RenderUTF8_Blended(edgeFont, lines[i].c_str(), edge));
            int top = static_cast<int>(i) * skip;
            if (rendered[i].fill) {
                blockWidth = std::max(blockWidth, rendered[i].fill->w);
                height = std::max(height, top + rendered[i].fill->h + 2 * outline);
            }
            if (rendered[i].edge) height = std::max(height, top + rendered[i].edge->h);
        }
        int blockHeight = static_cast<int>(lines.size()) * skip;
        int width = blockWidth + 2 * outline;
        height = std::max(height, blockHeight + 2 * outline);

        SDL_Texture* texture = nullptr;
        SDL_Texture* edgeTexture = nullptr;
        if (blockWidth > 0 && height > 0) {
            // Lays the lines' fill (or outline) surfaces on one canvas and uploads it.
            auto upload = [&](bool outlinePass) -> SDL_Texture* {
                SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
                if (!canvas) return nullptr;
                SDL_FillRect(canvas, nullptr, 0);
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (!rendered[i].fill) continue;
                    int free = blockWidth - rendered[i].fill->w;
                    int x = cmd.hAlign == HAlign::Left ? 0 : cmd.hAlign == HAlign::Center ? free / 2 : free;
                    int y = static_cast<int>(i) * skip;
                    // The outlined glyphs are `outline` pixels larger on every side than the plain ones.
                    if (!outlinePass)
                        BlitOver(rendered[i].fill, canvas, x + outline, y + outline);
                    else if (rendered[i].edge)
                        BlitOver(rendered[i].edge, canvas, x, y);
                }
                SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, canvas);
                SDL_FreeSurface(canvas);
                if (t) {
                    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                }
                return t;
            };
            texture = upload(false);
            if (texture && edgeFont) {
                edgeTexture = upload(true);
                if (!edgeTexture) {
                    SDL_DestroyTexture(texture);
                    texture = nullptr;
                }
            }
            if (!texture && !warnedTexture) {
                warnedTexture = true;
                log.Warning(std::string("cannot make a text texture (") + SDL_GetError() + "); some text is not shown");
            }
        }
        for (auto& l : rendered) {
            if (l.fill) SDL_FreeSurface(l.fill);
            if (l.edge) SDL_FreeSurface(l.edge);
        }
        // An empty label is cached too (a null texture), so blank text costs nothing next frame.
        labels.push_front({key, look, px, texture, edgeTexture, width, height, outline, blockWidth, blockHeight});
        labelIndex[key] = labels.begin();
        looks[look].held.push_back(px);
        labelPixels += static_cast<long long>(width) * height * (edgeTexture ? 2 : 1);
        EvictLabels();
        return &labels.front();
    }
};

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

TextRenderer::~TextRenderer() {
    // Impl closes the fonts, which must happen before TTF_Quit shuts the library down.
    _impl.reset();
    TTF_Quit();
}

std::unique_ptr<TextRenderer> TextRenderer::Create(const std::string& fontPath, Log& log) {
    auto impl = std::make_unique<Impl>(log);
    impl->fontPath = fontPath;
    impl->fontBytes = ReadFontBytes(fontPath);
    if (impl->fontBytes.empty()) {
        log.Error("cannot read the font file '" + fontPath + "'");
        return nullptr;
    }
    if (TTF_Init() != 0) {
        log.Error(std::string("cannot start the text renderer: ") + TTF_GetError());
        return nullptr;
    }
    // From here the object's destructor pairs with the successful TTF_Init. The earlier returns
    // happen before there is anything to undo.
    std::unique_ptr<TextRenderer> r(new TextRenderer(std::move(impl)));
    // Opening one size now makes a bad file fail at creation instead of at the first label.
    if (!r->_impl->GetFont(16, 0)) {
        log.Error("'" + fontPath + "' is not a usable font: " + TTF_GetError());
        return nullptr;  // the destructor balances TTF_Init
    }
    return r;
}

void TextRenderer::Reset(SDL_Renderer* renderer) {
    _impl->DropLabels();
    _impl->renderer = renderer;
}

std::size_t TextRenderer::CachedLabels() const { return _impl->labels.size(); }

void TextRenderer::NewFrame() {
    ++_impl->frame;
    _impl->renderedThisFrame = 0;
}

void TextRenderer::UseStandIns(bool on) { _impl->standIns = on; }

// Splits text at line breaks and then, if wrapWidth is positive and finite, greedily at spaces.
// Widths are in logical pixels. Empty lines are kept, so "a\n" gives "a" and "". Empty text, a
// size that is not positive or a missing font gives no lines.
std::vector<std::string> TextRenderer::BreakLines(const std::string& text, float fontSize, float wrapWidth) {
    std::vector<std::string> lines;
    if (text.empty() || !(fontSize > 0)) return lines;
    int px = FontPixels(fontSize);
    TTF_Font* font = _impl->GetFont(px, 0);
    if (!font) return lines;
    // Fonts open only at whole sizes, so widths are scaled back: size 12.4 is measured at 12
    // pixels and a width of 120 becomes 124.
    float k = fontSize / px;
    auto width = [&](const std::string& s) {
        int w = 0, h = 0;
        if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0.f;
        return w * k;
    };
    bool wraps = wrapWidth > 0 && std::isfinite(wrapWidth);

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        // Drops the carriage return of a Windows line ending, which would otherwise be measured
        // and drawn as a glyph.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        start = end + 1;
        if (!wraps || width(paragraph) <= wrapWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::string current;
        bool lineStarted = false;
        std::size_t pos = 0;
        // The <= gives a trailing space one more pass with an empty word, which keeps that space
        // on the line if it fits.
        while (pos <= paragraph.size()) {
            std::size_t space = paragraph.find(' ', pos);
            if (space == std::string::npos) space = paragraph.size();
            std::string word = paragraph.substr(pos, space - pos);
            pos = space + 1;
            if (!lineStarted && word.empty()) continue;  // spaces at a break are dropped
            std::string candidate = lineStarted ? current + " " + word : word;
            if (width(candidate) <= wrapWidth) {
                current = std::move(candidate);
                lineStarted = true;
                continue;
            }
            // The word did not fit after the current text, so that line is finished and the word
            // is tried again below on a line of its own.
            if (lineStarted) {
                lines.push_back(current);
                current.clear();
                lineStarted = false;
                if (word.empty()) continue;
            }
            if (width(word) <= wrapWidth) {
                current = word;
                lineStarted = true;
                continue;
            }
            // A word wider than the box is cut between characters, at least one character a line.
            std::string piece;
            for (std::size_t i = 0; i < word.size();) {
                std::size_t n = Utf8Length(word, i);
                std::string glyph = word.substr(i, n);
                i += n;
                if (!piece.empty() && width(piece + glyph) > wrapWidth) {
                    lines.push_back(piece);
                    piece = glyph;
                } else {
                    piece += glyph;
                }
            }
            // The last piece stays open so that following words can join it. With room for four
            // equal characters, "abcdefghi jk" becomes "abcd", "efgh" and "i jk".
            current = piece;
            lineStarted = !piece.empty();
        }
        // A paragraph made only of spaces and wider than the box never starts a line, so it adds
        // none.
        if (lineStarted) lines.push_back(current);
        if (end == text.size()) break;
    }
    return lines;
}

Vec2 TextRenderer::Measure(const std::string& text, float fontSize, float wrapWidth) {
    if (text.empty() || !(fontSize > 0)) return {};
    // The text comes last, so a '|' inside it cannot be confused with the separators.
    std::string key = std::to_string(fontSize) + '|' + std::to_string(wrapWidth) + '|' + text;
    auto it = _impl->measures.find(key);
    if (it != _impl->measures.end()) return it->second;
    int px = FontPixels(fontSize);
    TTF_Font* font = _impl->GetFont(px, 0);
    if (!font) return {};
    float k = fontSize / px;
    Vec2 size;
    std::vector<std::string> lines = BreakLines(text, fontSize, wrapWidth);
    for (const auto& line : lines) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) size.x = std::max(size.x, w * k);
    }
    // Height counts rows by the font's line distance, blank ones included: two lines with a skip
    // of 15 at size 12.4 give 2 * 15 * 12.4 / 12 = 31.
    size.y = static_cast<float>(lines.size()) * TTF_FontLineSkip(font) * k;
    // The whole cache is emptied when full; entries are cheap to compute again, so no order of use
    // is kept.
    if (_impl->measures.size() >= kMaxMeasures) _impl->measures.clear();
    _impl->measures.emplace(std::move(key), size);
    return size;
}

void TextRenderer::Prepare(const TextCommand& command, const Viewport& viewport) {
    TextCommand seen = command;
    seen.color.a = 1;  // a label that fades in later is the same texture
    _preparing = true;
    Draw(seen, viewport);
    _preparing = false;
}

void TextRenderer::Draw(const TextCommand& cmd, const Viewport& viewport) {
    Impl& m = *_impl;
    if (cmd.text.empty() || !(cmd.fontSize > 0) || viewport.scale <= 0 || !m.renderer) return;
    if (!std::isfinite(cmd.position.x) || !std::isfinite(cmd.position.y) || !std::isfinite(cmd.boxSize.x) ||
        !std::isfinite(cmd.boxSize.y) || !std::isfinite(cmd.fontSize) || !std::isfinite(cmd.rotation))
        return;
    int outline = 0;
    if (cmd.outlineWidth > 0)
        outline = std::max(1, static_cast<int>(std::lround(std::min(cmd.outlineWidth * viewport.scale, 200.f))));
    // The fill and the outline are rendered at full strength and faded with their textures' alpha, so a fade
    // reuses the textures whatever the rates of the two.
    const Uint8 fillAlpha = Byte(cmd.color.a), edgeAlpha = outline > 0 ? Byte(cmd.outlineColor.a) : Uint8(0);
    if (fillAlpha == 0 && edgeAlpha == 0) return;
    SDL_Color fill{Byte(cmd.color.r), Byte(cmd.color.g), Byte(cmd.color.b), 255};
    SDL_Color edge{Byte(cmd.outlineColor.r), Byte(cmd.outlineColor.g), Byte(cmd.outlineColor.b), 255};
    int px = FontPixels(cmd.fontSize * viewport.scale);
    float wrapWidth = cmd.wrap && cmd.boxSize.x > 0 ? cmd.boxSize.x : 0;

    // The texture depends on the pixel size, not on the logical one: a label under a pulse or a zoom changes its
    // logical size every frame but its pixels only now and then. The logical size matters only where it decides
    // the line breaks.
    const float breakSize = wrapWidth > 0 ? cmd.fontSize : 0;
    char head[160];
    std::snprintf(head, sizeof head, "%g|%g|%d|%d|%d|%02x%02x%02x|%02x%02x%02x|", breakSize, wrapWidth,
                  static_cast<int>(cmd.hAlign), cmd.maxLines, outline > 0, fill.r, fill.g, fill.b, edge.r, edge.g,
                  edge.b);
    std::string look = head + cmd.text;
    std::string key = std::to_string(px) + '|' + std::to_string(outline) + '|' + look;
    const Impl::Label* label = nullptr;
    float k = 1;  // texture pixels to window pixels (a stand-in of another size)
    auto use = [&](std::list<Impl::Label>::iterator at) {
        m.labels.splice(m.labels.begin(), m.labels, at);
        label = &*at;
    };
    if (auto it = m.labelIndex.find(key); it != m.labelIndex.end()) {
        use(it->second);
    } else {
        if (!_preparing && m.standIns)
            if (auto lk = m.looks.find(look); lk != m.looks.end()) {
                Impl::Look& l = lk->second;
                std::erase_if(l.runs, [&m](const Impl::Run& r) { return r.frame + 1 < m.frame; });
                auto run = std::find_if(l.runs.begin(), l.runs.end(), [px](const Impl::Run& r) { return r.px == px; });
                if (run == l.runs.end()) run = l.runs.insert(l.runs.end(), {px, m.frame, 1});
                else if (run->frame + 1 == m.frame) run->frames++, run->frame = m.frame;
                const bool steady = run->frames >= Impl::kSteadyFrames;
                // While the size moves: the nearest held size, down from up to twice as big, else up from half.
                int down = 0, up = 0;
                for (int held : l.held)
                    if (held >= px && held <= 2 * px && (down == 0 || held < down)) down = held;
                    else if (held < px && 2 * held >= px && held > up) up = held;
                const int best = down ? down : up;
                if (!steady && best > 0)
                    for (const auto& lab : m.labels)
                        if (lab.px == best && lab.look == look) {
                            use(m.labelIndex.at(lab.key));
                            k = static_cast<float>(px) / static_cast<float>(best);
                            break;
                        }
            }
        if (!label) {
            if (!_preparing && m.standIns && m.renderedThisFrame >= m.renderBudget) return;
            const auto start = std::chrono::steady_clock::now();
            label = m.RenderLabel(key, look, cmd, wrapWidth, px, outline, fill, edge, *this);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!_preparing) m.renderedThisFrame += took;
        }
    }
    if (!label || !label->texture || _preparing) return;

    float s = viewport.scale;
    float blockW = label->blockWidth * k / s, blockH = label->blockHeight * k / s;
    float left = cmd.hAlign == HAlign::Left    ? cmd.position.x - cmd.boxSize.x * 0.5f
                 : cmd.hAlign == HAlign::Right ? cmd.position.x + cmd.boxSize.x * 0.5f - blockW
                                               : cmd.position.x - blockW * 0.5f;
    float top = cmd.vAlign == VAlign::Top      ? cmd.position.y + cmd.boxSize.y * 0.5f
                : cmd.vAlign == VAlign::Bottom ? cmd.position.y - cmd.boxSize.y * 0.5f + blockH
                                               : cmd.position.y + blockH * 0.5f;
    Vec2 corner = LogicalToWindow(viewport, {left, top});
    SDL_FRect dst{corner.x - label->outline * k, corner.y - label->outline * k, label->width * k, label->height * k};
    const bool turned = std::fmod(cmd.rotation, 360.f) != 0;
    if (!turned && k == 1) {
        dst.x = std::round(dst.x);  // whole pixels keep unrotated text crisp
        dst.y = std::round(dst.y);
    }
    Vec2 pivot = LogicalToWindow(viewport, cmd.position);
    SDL_FPoint center{pivot.x - dst.x, pivot.y - dst.y};
    // The outline first, the fill over it: the same as laying the fill over the outline in one picture.
    for (SDL_Texture* t : {label->edge, label->texture}) {
        const Uint8 alpha = t == label->edge ? edgeAlpha : fillAlpha;
        if (!t || alpha == 0) continue;
        SDL_SetTextureAlphaMod(t, alpha);
        if (turned)
            SDL_RenderCopyExF(m.renderer, t, nullptr, &dst, -cmd.rotation, &center, SDL_FLIP_NONE);
        else
            SDL_RenderCopyF(m.renderer, t, nullptr, &dst);
    }
}

}  // namespace engine
