#pragma once
// How big a text block is drawn: the platform's fonts when there is one, an estimate otherwise.
#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

struct TextMeasure {
    /// Size in logical pixels of text at a font size (logical pixels), broken at wrapWidth (0 = only at line breaks).
    std::function<Vec2(const std::string& text, float fontSize, float wrapWidth)> measure;
};

}  // namespace engine
