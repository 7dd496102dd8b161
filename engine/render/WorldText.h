// SPDX-License-Identifier: MIT
#pragma once
// A text label placed in the world (damage numbers and the like).
#include <string>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"

namespace engine {

class WorldText : public Component {
public:
    static void Describe(FieldTable& t);

    std::string text;
    float fontSize = 0.35f;  // world units
    Color color;
    HAlign alignment = HAlign::Center;
    float outlineWidth = 0.03f;  // world units
    Color outlineColor = Color::Bytes(27, 31, 59);
    int sortingOrder = 10;
};

}  // namespace engine
