// SPDX-License-Identifier: MIT
#include "engine/input/InputQueue.h"

#include "engine/render/Letterbox.h"

namespace engine {

// Turns window pixels into logical pointer events and hands the waiting ones out as one batch. An
// accepted press sets _down, which decides whether later moves and the release are clamped or
// dropped. Drain swaps the queue empty before it calls onDrain, so events pushed from that
// callback wait for the next Drain.
std::vector<PointerEvent> InputQueue::Drain() {
    std::vector<PointerEvent> out;
    out.swap(_events);
    if (onDrain && !out.empty()) onDrain(out);
    return out;
}

void PointerMapper::Press(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue) {
    if (!InsideGameArea(viewport, windowPixel)) return;
    _down = true;
    queue.PushPress(WindowToLogical(viewport, windowPixel));
}

void PointerMapper::Release(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue) {
    if (!_down) return;
    _down = false;
    queue.PushRelease(ClampToLogicalScreen(WindowToLogical(viewport, windowPixel)));
}

void PointerMapper::Move(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue) {
    if (_down) {
        queue.PushMove(ClampToLogicalScreen(WindowToLogical(viewport, windowPixel)));
    } else if (InsideGameArea(viewport, windowPixel)) {
        queue.PushMove(WindowToLogical(viewport, windowPixel));
    }
}

void PointerMapper::Wheel(const Viewport& viewport, Vec2 windowPixel, float steps, InputQueue& queue) {
    // A wheel turn is judged by its position alone, so one on a bar is dropped even during a drag.
    if (steps == 0 || !InsideGameArea(viewport, windowPixel)) return;
    queue.PushWheel(WindowToLogical(viewport, windowPixel), steps);
}

}  // namespace engine
