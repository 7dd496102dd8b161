// SPDX-License-Identifier: MIT
#pragma once
// Lays out and draws text labels with SDL_ttf: line breaking, alignment, outline, and a cache of rendered labels.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;

namespace engine {

class Log;
struct TextCommand;
struct Viewport;

/// Text in one font file. Lines are broken at the logical font size, so a label wraps the same way at every
/// window size; they are then rendered at the window's pixel size, so text stays crisp.
class TextRenderer {
public:
    /// Reads the font file; nullptr with an error line when it cannot be used.
    static std::unique_ptr<TextRenderer> Create(const std::string& fontPath, Log& log);
    /// Why the font file cannot be used (unreadable, empty, not a font); empty when it can. Needs no window.
    static std::string FontProblem(const std::string& fontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// Drops every rendered label and draws with another renderer (or none) from now on.
    void Reset(SDL_Renderer* renderer);
    /// The lines a text shows at a font size (logical pixels), broken at wrapWidth (0 = only at '\n').
    std::vector<std::string> BreakLines(const std::string& text, float fontSize, float wrapWidth);
    /// Size of the text block in logical pixels: widest line by line count times the line height.
    Vec2 Measure(const std::string& text, float fontSize, float wrapWidth);
    /// Draws a label through the viewport mapping; the caller has set the clip rectangle.
    void Draw(const TextCommand& command, const Viewport& viewport);
    /// Renders the label Draw would draw into the cache (see-through labels too), drawing nothing.
    void Prepare(const TextCommand& command, const Viewport& viewport);
    /// Rendered labels currently cached.
    std::size_t CachedLabels() const;
    /// Starts a frame.
    void NewFrame();
    /// A window's way (off by default, as for a screenshot): a label whose size changed since the last frame (a
    /// board popping in) is drawn scaled from a near size it holds instead of being rendered at each size, and new
    /// labels are rendered for at most 4 ms a frame, the rest in the next frames.
    void UseStandIns(bool on);

    struct Impl;

private:
    explicit TextRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
    bool _preparing = false;  // Draw only fills the cache
};

/// The font file to use when none is given: DejaVu Sans through fontconfig, else the usual Debian path.
std::string FindDefaultFont();

}  // namespace engine
