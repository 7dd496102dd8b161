// SPDX-License-Identifier: MIT
#include "app/FrameLoop.h"

#include <chrono>

#include "app/FrameReport.h"
#include "app/RunChecks.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdl/Platform.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {

/// A key's tap: a press and a release where the player's own finger would have gone.
void TapAt(engine::InputQueue& input, engine::Vec2 at) {
    input.PushPress(at);
    input.PushRelease(at);
}

}  // namespace

FrameLoop::FrameLoop(engine::Runtime& rt, RunChecks& checks, engine::Platform* platform, bool window)
    : _rt(rt), _checks(checks), _platform(platform), _window(window && platform) {}

bool FrameLoop::Over() const {
    return _rt.QuitRequested() || (_frameLimit && _rt.time().frameCount >= *_frameLimit);
}

FrameLoop::Turn FrameLoop::Next(const std::function<bool()>& more) {
    if (_finished || Over()) return Turn::Ended;
    engine::InputQueue& input = _rt.input();
    if (_window) {
        if (!_platform->PollEvents(input)) return Turn::Ended;
        // Back (Escape, a phone's back button) taps the topmost close or back button, as the player's own tap would.
        if (_platform->TakeBackKey())
            if (auto at = _rt.ui().BackKeyPoint()) TapAt(input, *at);
        // The arrow keys tap the paging button of their side (the arena boards' < and >).
        while (const int side = _platform->TakeArrowKey())
            if (auto at = _rt.ui().PageKeyPoint(side < 0 ? "Left" : "Right")) TapAt(input, *at);
        if (_platform->IsSuspended()) {
            // Minimised or unfocused: the loop waits; the time scale is never touched.
            if (_awayWaitMs > 0) _platform->WaitForEvent(_awayWaitMs);
            _rt.clock().Resume();
            return Turn::Waited;
        }
    }
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    const auto start = Clock::now();
    auto logicStart = start;
    for (;;) {
        _checks.BeforeStep(_rt, input);
        _rt.StepLogic();
        if (!more || Over() || !more()) break;
        // A frame that is not drawn: its line has no drawing.
        if (_report && _report->IsOpen()) {
            const auto logicEnd = Clock::now();
            _report->Add(_rt.time().frameCount, _rt.activeScene() ? _rt.activeScene()->name() : "",
                         Seconds(logicEnd - logicStart).count(), 0, 0);
            logicStart = logicEnd;
        }
    }
    const auto logicEnd = Clock::now();
    if (_platform) _platform->TakeShowSeconds();
    _rt.StepDraw();
    const auto end = Clock::now();
    const double present = _platform ? _platform->TakeShowSeconds() : 0;
    if (_report && _report->IsOpen())
        _report->Add(_rt.time().frameCount, _rt.activeScene() ? _rt.activeScene()->name() : "",
                     Seconds(logicEnd - logicStart).count(), Seconds(end - logicEnd).count() - present, present);
    _lastFrameMs = std::chrono::duration<double, std::milli>(end - start).count();
    return Turn::Ran;
}

int FrameLoop::Finish() {
    if (_finished) return _exitCode;
    _finished = true;
    // Whatever the last scene wrote but did not save yet (the tutorial's flags, say) is kept on the way out.
    _checks.BeforeQuitSave(_rt);
    _rt.prefs().Save();
    _exitCode = _checks.AtExit(_rt);
    return _exitCode;
}

void FrameLoop::Close() {
    if (_closed) return;
    _closed = true;
    _rt.onQuit.Invoke();
}

}  // namespace app
