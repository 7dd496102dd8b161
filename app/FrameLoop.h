// SPDX-License-Identifier: MIT
#pragma once
// One turn of the game's frame loop, the same for the desktop window and the browser page: the window's events and
// keys (Back taps the topmost close or back button, the arrows the paging buttons), the wait while the window is
// away, the run checks' part of a frame, the step itself (timed for a frame report), and the end of a run with its
// quit-time save.
#include <functional>
#include <optional>

namespace engine {
class Platform;
class Runtime;
}  // namespace engine

namespace app {

class FrameReport;
class RunChecks;

class FrameLoop {
public:
    /// What a turn did.
    enum class Turn {
        Ran,     ///< one frame (or, with more, a few frames and one draw) ran
        Waited,  ///< the window is minimised or unfocused: nothing ran, the clock was told to resume
        Ended,   ///< the run is over: the game or the player quit, or the frames asked for have run
    };

    /// platform: the window's (or the page's canvas's) events and keys when window is true; its frame-showing time
    /// goes to a frame report either way. Null for a headless run without a screenshot.
    FrameLoop(engine::Runtime& rt, RunChecks& checks, engine::Platform* platform, bool window);

    /// The run ends once this many frames have run (--frames, a replay's length); none: only when someone quits.
    void LimitFrames(std::optional<long long> frames) { _frameLimit = frames; }
    /// While the window is away, each turn first waits up to this long for its next event (milliseconds; the
    /// desktop's loop would otherwise spin, the page's browser waits on its own).
    void WaitWhileAway(int milliseconds) { _awayWaitMs = milliseconds; }
    /// Every frame's logic, drawing and showing times go into this report (--frame-report).
    void ReportTo(FrameReport* report) { _report = report; }

    /// One turn: the window's events and keys, then one frame. With more, the frame's logic runs again as long as
    /// more() says so (asked after each) and the run is not over, and only the last is drawn: a replay on the page
    /// plays on its recorded clock, several frames per screen refresh.
    Turn Next(const std::function<bool()>& more = {});
    /// True once the game asked to quit or the frames asked for have run (the next turn ends the run).
    bool Over() const;

    /// After the last turn: the quit-time save (the quit probe's key, then whatever the last scene wrote and did
    /// not save yet), then the run checks' end (the state-hash line, a recording's end line, a replay's verdict).
    /// Runs once; returns the run checks' exit code (0, or 1 when a replay ended elsewhere than its recording).
    int Finish();
    bool finished() const { return _finished; }
    /// The quit event, once, after whatever the caller still does with the window (its place, a screenshot).
    void Close();

    /// Milliseconds the last frame that ran took in logic and drawing (the page's frame statistics).
    double lastFrameMs() const { return _lastFrameMs; }

private:
    engine::Runtime& _rt;
    RunChecks& _checks;
    engine::Platform* _platform;
    bool _window;
    std::optional<long long> _frameLimit;
    int _awayWaitMs = 0;
    FrameReport* _report = nullptr;
    bool _finished = false;
    bool _closed = false;
    int _exitCode = 0;
    double _lastFrameMs = 0;
};

}  // namespace app
