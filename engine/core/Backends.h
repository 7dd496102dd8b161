// SPDX-License-Identifier: MIT
#pragma once
// What a platform plugs into the runtime: where the time, the sounds, the pointer events, the finished frames and
// the text metrics come from or go to. A window, a browser page and a headless run differ only here.
#include <memory>

namespace engine {

class AudioOut;
class InputQueue;
class Presenter;
class TextMeasurer;

/// Where the time of each frame comes from: the window's real clock, or a fixed step.
class Clock {
public:
    virtual ~Clock() = default;
    /// Real seconds since the previous frame.
    virtual float NextDelta() = 0;
    /// The frame loop was suspended (minimised, unfocused): the time that passed meanwhile is not a frame's time.
    virtual void Resume() {}
};

/// The headless clock: every frame lasts the same.
class FixedClock : public Clock {
public:
    explicit FixedClock(float step = 1.f / 60.f) : _step(step) {}
    float NextDelta() override { return _step; }

private:
    float _step;
};

/// The platform's seams, handed to the runtime once (Runtime::Plug). A slot left empty keeps its headless default:
/// a fixed 1/60 s clock, a recorder of the sounds asked for, a queue that tests and the built-in player fill, no
/// presenter (frames are built only on request) and fixed-width text metrics.
struct Backends {
    /// What the other slots draw on (the window, the canvas): the runtime keeps it until its last scene has gone
    /// and every service is torn down, so quitting never reaches a closed window or sound device. Listed first, so
    /// it outlives the other slots.
    std::shared_ptr<void> owner;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<AudioOut> audio;
    std::shared_ptr<InputQueue> input;
    std::shared_ptr<Presenter> presenter;
    std::shared_ptr<TextMeasurer> text;
};

}  // namespace engine
