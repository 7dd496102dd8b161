// SPDX-License-Identifier: MIT
#include "engine/render/DrawList.h"

#include <utility>

namespace engine {

// Appends paint commands in call order: the helpers fill in a command and pass it to Add, which
// moves it into the vector and returns the stored element. That reference lasts only until the
// next append or Clear, because the vector may move its elements as it grows.
QuadCommand& DrawList::Add(QuadCommand quad) { return std::get<QuadCommand>(_commands.emplace_back(std::move(quad))); }

TextCommand& DrawList::Add(TextCommand text) { return std::get<TextCommand>(_commands.emplace_back(std::move(text))); }

QuadCommand& DrawList::AddImage(std::string image, Vec2 center, Vec2 size, float rotation, Color tint) {
    QuadCommand q;
    q.image = std::move(image);
    q.center = center;
    q.size = size;
    q.rotation = rotation;
    q.tint = tint;
    return Add(std::move(q));
}

QuadCommand& DrawList::AddRect(Vec2 center, Vec2 size, Color color, float rotation) {
    // The empty name makes it a solid fill.
    return AddImage(std::string(), center, size, rotation, color);
}

TextCommand& DrawList::AddText(std::string text, Vec2 position, float fontSize, Color color) {
    TextCommand t;
    t.text = std::move(text);
    t.position = position;
    t.fontSize = fontSize;
    t.color = color;
    return Add(std::move(t));
}

}  // namespace engine
