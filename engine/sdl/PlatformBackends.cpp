// SPDX-License-Identifier: MIT
#include "engine/sdl/PlatformBackends.h"

#include <string>
#include <string_view>

#include "engine/audio/AudioOut.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/Platform.h"
#include "engine/ui/TextMeasurer.h"

namespace engine {

namespace {

/// The window's clock: real seconds between frames, at most 0.1 s (a stall never becomes a leap).
class RealClock : public Clock {
public:
    // Starting from the present reading makes the first delta run from this clock's creation, not
    // from the platform's start.
    explicit RealClock(const Platform& p) : _platform(p), _last(p.NowSeconds()) {}
    float NextDelta() override {
        double now = _platform.NowSeconds();
        double dt = now - _last;
        // Moves on by the full gap even when the result is capped: after a 2 s stall the frame
        // gets 0.1 s and the other 1.9 s are dropped, not spread over later frames.
        _last = now;
        return static_cast<float>(dt < 0 ? 0 : (dt > 0.1 ? 0.1 : dt));
    }
    // Forgets the time since the last frame, which the next delta would otherwise count, up to its
    // cap.
    void Resume() override { _last = _platform.NowSeconds(); }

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
    // The sample has no line break and no wrap width, so its block is one line high.
    float LineHeight(float fontSize) const override { return _platform.MeasureText("Ag", fontSize, 0).y; }

private:
    Platform& _platform;
};

// Passes each call straight to the platform, held by plain reference, so the platform must outlive
// it.
class PlatformPresenter : public Presenter {
public:
    explicit PlatformPresenter(Platform& p) : _platform(p) {}
    void Present(const DrawList& list) override { _platform.Present(list); }
    bool Prepare(const QuadCommand& quad, bool now) override { return _platform.Prepare(quad, now); }
    void PrepareText(const TextCommand& text) override { _platform.PrepareText(text); }
    void MarkSceneStart() override { _platform.MarkPictures(); }
    void FreeUnmarked() override { _platform.FreeUnmarkedPictures(); }

private:
    Platform& _platform;
};

}  // namespace

Backends PlatformBackends(std::shared_ptr<Platform> platform) {
    Backends b;
    Platform& p = *platform;
    b.text = std::make_shared<PlatformTextMeasurer>(p);
    if (!p.IsOffscreen()) {
        b.clock = std::make_shared<RealClock>(p);
        b.presenter = std::make_shared<PlatformPresenter>(p);
        // The device lives inside the platform; the owner below keeps it.
        if (AudioOut* audio = p.Audio()) b.audio = std::shared_ptr<AudioOut>(audio, [](AudioOut*) {});
    }
    // Moved last, since the pointer is empty afterwards; the adapters' references stay good
    // because the platform object itself does not move.
    b.owner = std::move(platform);
    return b;
}

}  // namespace engine
