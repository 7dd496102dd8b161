// SPDX-License-Identifier: MIT
#pragma once
// A recorded run: how it started (seed, first scene, the data it ran on, the saved progress) and every pointer event
// with the frame that handled it, plus each frame's time when it ran in a window. Stored as JSON lines, written as
// the run goes (a run that crashes keeps what it did up to the crash) and read back whole to replay it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"

namespace engine {

/// A digest (16 hex digits) of a data folder: every file's path relative to the folder, in sorted order, and its
/// bytes. Empty, with a reason, when the folder cannot be read.
std::string DataDigest(const std::string& dataDir, std::string* error = nullptr);

struct Replay {
    /// The file format this build writes and reads.
    static constexpr int kVersion = 1;

    uint64_t seed = 0;
    std::string scene;       // the first scene
    std::string dataDigest;  // DataDigest of the data folder it ran on
    std::string day;         // the calendar day the run counted (YYYY-MM-DD); empty in older recordings
    std::vector<Prefs::Row> store;
    /// Real seconds of frame k at deltas[k - 1]; empty for a headless run (every frame 1/60 s).
    std::vector<float> deltas;
    struct Input {
        int64_t frame = 0;  // the frame whose input step handled it (the first frame is 1)
        PointerEvent event;
    };
    std::vector<Input> inputs;  // in frame order, then in the order they arrived
    /// Frames the run played; absent when the recording was cut short (the run crashed or was killed).
    std::optional<int64_t> endFrame;
    std::string endHash;  // its state-hash digits at the end, with endFrame

    /// The frames there is anything recorded for: endFrame, else the last frame with a time or an event.
    int64_t Frames() const;
};

/// The bounds of a replay a build plays: a day of frames at 60 a second, lines and files far past what a run writes.
constexpr int64_t kMaxReplayFrames = 60LL * 60 * 60 * 24;
constexpr size_t kMaxReplayLineBytes = 4u << 20;
constexpr uint64_t kMaxReplayFileBytes = 512u << 20;

/// Reads and checks a whole replay file. False with a one-line reason (naming the line) when it cannot be played:
/// a path that is not a regular file (a FIFO, a device) is refused before it is opened, and a file, a line or a
/// frame number past the bounds above is refused as soon as it is seen, so reading never waits or grows for good.
bool ReadReplay(const std::string& path, Replay& out, std::string& error);
/// The same for a recording in a stream; `name` starts each reason.
bool ReadReplayStream(std::istream& in, const std::string& name, Replay& out, std::string& error);

/// Where a player saves the current run's recording to send with a bug: the browser page offers it as a download.
/// Provided (Runtime::Provide) by a platform that records every run; absent elsewhere.
struct RunRecordingSaver {
    /// Saves the recording so far; false when there is none to save.
    std::function<bool()> save;
};

/// The last line of a recording: the frames played and the state hash at the end (no newline).
std::string ReplayEndLine(int64_t frames, uint64_t hash);

/// Writes a replay line by line, each flushed at once.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    /// Creates (or empties) the file and writes the header from r's seed, scene, digest and store; false with a
    /// reason when the file cannot be written. Deltas are expected when windowed is true.
    bool Open(const std::string& path, const Replay& r, bool windowed, std::string& error);
    void Delta(int64_t frame, float seconds);
    void Input(int64_t frame, const PointerEvent& event);
    /// The last line: the frames played and the state hash at the end.
    void End(int64_t frames, uint64_t hash);
    /// False once a write has failed (the disk filled up, say).
    bool ok() const { return _ok; }

private:
    void Line(const std::string& text);

    std::FILE* _file = nullptr;
    bool _ok = true;
};

}  // namespace engine
