#pragma once
// The runtime's clock and text measurer backed by a platform: shared by the desktop window and the browser page.
#include <string>
#include <string_view>

#include "engine/core/Runtime.h"
#include "engine/sdl/Platform.h"
#include "engine/ui/TextMeasurer.h"

namespace engine {

/// The window's clock: real seconds between frames, at most 0.1 s (a stall never becomes a leap).
class RealClock : public Clock {
public:
    explicit RealClock(const Platform& p) : _platform(p), _last(p.NowSeconds()) {}
    float NextDelta() override {
        double now = _platform.NowSeconds();
        double dt = now - _last;
        _last = now;
        return static_cast<float>(dt < 0 ? 0 : (dt > 0.1 ? 0.1 : dt));
    }
    /// Forgets the time spent suspended.
    void Restart() { _last = _platform.NowSeconds(); }

private:
    const Platform& _platform;
    double _last;
};

/// Layout measures text with the fonts the platform draws it with.
class PlatformTextMeasurer : public TextMeasurer {
public:
    explicit PlatformTextMeasurer(Platform& p) : _platform(p) {}
    float LineWidth(std::string_view utf8, float fontSize) const override {
        return _platform.MeasureText(std::string(utf8), fontSize, 0).x;
    }
    float LineHeight(float fontSize) const override { return _platform.MeasureText("Ag", fontSize, 0).y; }

private:
    Platform& _platform;
};

}  // namespace engine
