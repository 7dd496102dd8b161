// SPDX-License-Identifier: MIT
#pragma once
// The command line's checks of a run: the state hash printed at exit, recording a run's taps and replaying them.
// Kept apart from main.cpp so the program's own options and loop stay short.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/input/Replay.h"

namespace engine {
struct BootOptions;
class Clock;
class InputQueue;
class Runtime;
}  // namespace engine

namespace app {

class RunChecks {
public:
    RunChecks();
    ~RunChecks();


    /// Takes an option it knows: returns false when the option is not one of its own. next() reads the option's
    /// value; error receives why a value is refused (the option was its own).
    bool Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
               std::string& error);

    /// Before the runtime is made: reads and checks a replay and takes its seed, first scene and length. Returns an
    /// exit code (after printing one line) when the run cannot go ahead. saveDirGiven: --save-dir was on the line.
    std::optional<int> Prepare(engine::BootOptions& boot, std::string& scene, std::optional<long long>& frames,
                               const std::string& autoplay, bool saveDirGiven);
    /// Once the runtime, its clock and its pointer queue are set up, before the first scene: lays a replay's store
    /// and clock, or starts a recording.
    std::optional<int> Start(engine::Runtime& rt, engine::InputQueue& input, const std::string& scene, bool windowed);
    /// Before each frame: a replay puts the frame's recorded events in the queue (and nothing else).
    void BeforeStep(engine::Runtime& rt, engine::InputQueue& input);
    /// After the loop, before the quit-time save: writes the quit probe's key (unsaved, so only that save keeps it).
    void BeforeQuitSave(engine::Runtime& rt);
    /// After the loop: prints the state-hash line when asked or replaying, and ends a recording. Returns an exit
    /// code to use instead of 0 (1 when a replay ended elsewhere than its recording), or 0.
    int AtExit(engine::Runtime& rt);

    /// The line of the last refusal or failed check ("deckguard: " and the reason), for a page that has no terminal.
    static const std::string& Refusal();
    /// The state hash of a run as --print-state-hash prints it (the game's part included).
    static uint64_t StateHashOf(engine::Runtime& rt);
    /// After AtExit: the run's "state-hash ..." line (empty before, and when nothing asked for it).
    const std::string& hashLine() const { return _hashLine; }
    /// A replay: the frames it plays (set by Prepare); a recording: its writer, else null.
    bool replaying() const { return _replay != nullptr; }
    engine::ReplayWriter* writer() const { return _writer.get(); }
    const std::string& recordPath() const { return _recordPath; }

private:
    bool _printStateHash = false;
    std::string _recordPath;
    std::string _replayPath;
    std::string _quitProbe;  // --quit-probe KEY
    std::unique_ptr<engine::ReplayWriter> _writer;
    std::unique_ptr<engine::Replay> _replay;
    size_t _nextInput = 0;                   // the replay's next event
    std::optional<long long> _frameLimit;    // --frames as given, to tell a replay played to its end
    std::string _hashLine;
};

}  // namespace app
