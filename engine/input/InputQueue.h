// SPDX-License-Identifier: MIT
#pragma once
// The frame's pointer events in logical screen pixels, filled by the window backend or injected by tests.
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Viewport;

/// One pointer event: the left mouse button or a touch (press, release, move), or a wheel turn.
struct PointerEvent {
    enum class Kind { Press, Release, Move, Wheel } kind = Kind::Move;
    Vec2 position;    ///< logical pixels (origin bottom left, y up)
    float wheel = 0;  ///< wheel steps, positive = up (away from the player); Wheel events only
};

/// First-in first-out pointer events waiting for the next frame's input pass.
class InputQueue {
public:
    /// Adds an event at the back.
    void Push(const PointerEvent& event) { _events.push_back(event); }
    /// Adds a press at a logical point.
    void PushPress(Vec2 position) { Push({PointerEvent::Kind::Press, position, 0}); }
    /// Adds a release at a logical point.
    void PushRelease(Vec2 position) { Push({PointerEvent::Kind::Release, position, 0}); }
    /// Adds a move to a logical point.
    void PushMove(Vec2 position) { Push({PointerEvent::Kind::Move, position, 0}); }
    /// Adds a wheel turn (steps, positive = up) at a logical point.
    void PushWheel(Vec2 position, float steps) { Push({PointerEvent::Kind::Wheel, position, steps}); }
    /// Removes and returns every waiting event, oldest first.
    std::vector<PointerEvent> Drain();
    /// True when no event waits.
    bool Empty() const { return _events.empty(); }
    /// Number of waiting events.
    std::size_t Size() const { return _events.size(); }
    /// Drops every waiting event.
    void Clear() { _events.clear(); }

    /// Called with the events of each Drain that hands out any (a recording of the run listens here).
    std::function<void(const std::vector<PointerEvent>&)> onDrain;

private:
    std::vector<PointerEvent> _events;
};

/// Turns window-pixel pointer input into logical events. A press or wheel turn on a letterbox bar is dropped,
/// and so is the release of a dropped press; while the pointer is down, moves and the release off the game area
/// are clamped to its edge, so a drag that ends on a bar still ends.
class PointerMapper {
public:
    /// Handles a button or touch press at a window pixel position.
    void Press(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue);
    /// Handles the release at a window pixel position.
    void Release(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue);
    /// Handles pointer motion to a window pixel position.
    void Move(const Viewport& viewport, Vec2 windowPixel, InputQueue& queue);
    /// Handles a wheel turn (steps, positive = up) with the pointer at a window pixel position.
    void Wheel(const Viewport& viewport, Vec2 windowPixel, float steps, InputQueue& queue);
    /// True between an accepted press and its release.
    bool IsDown() const { return _down; }

private:
    bool _down = false;
};

}  // namespace engine
