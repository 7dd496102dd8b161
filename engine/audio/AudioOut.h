#pragma once
// Where the game's sounds go: the sound device in a window run, or a recorder in headless runs and tests.
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// Plays one-shot clips that overlap freely, with one global pause.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    /// Starts a one-shot of the clip file at this volume (0..1); while paused it waits for the resume.
    virtual void Play(const std::string& clipPath, float volume) = 0;
    /// Pauses or resumes everything that is playing.
    virtual void SetPaused(bool paused) = 0;
    /// True while the global pause is on.
    virtual bool IsPaused() const = 0;
};

/// Records what was asked of it instead of making sound: the most recent requests in full, and how many of each
/// clip were played since the start, so a run of millions of frames keeps a fixed amount of memory.
class RecordingAudioOut : public AudioOut {
public:
    /// One Play request as it arrived.
    struct PlayRecord {
        std::string clipPath;
        float volume = 1;
        bool whilePaused = false;
    };
    /// How many recent requests are kept by default (several battles' worth).
    static constexpr std::size_t kDefaultWindow = 4096;

    /// Keeps at most `window` recent Play requests and as many recent pause changes (at least 1 of each).
    explicit RecordingAudioOut(std::size_t window = kDefaultWindow);

    /// Records the clip, its volume and whether the pause was on.
    void Play(const std::string& clipPath, float volume) override;
    /// Records the change in the pause log (repeats of the same state are logged too).
    void SetPaused(bool paused) override;
    /// True while the pause is on.
    bool IsPaused() const override { return _paused; }

    /// The most recent Play requests in call order (all of them until the window is full).
    const std::deque<PlayRecord>& Played() const { return _played; }
    /// The most recent SetPaused values in call order.
    const std::vector<bool>& PauseLog() const { return _pauseLog; }
    /// How many times this clip path was played since the start or the last Clear, window or not.
    long long CountOf(const std::string& clipPath) const;
    /// Every Play request since the start or the last Clear.
    long long TotalPlays() const { return _totalPlays; }
    /// Forgets the records and the counts (the pause state stays).
    void Clear();

private:
    std::size_t _window;
    bool _paused = false;
    std::deque<PlayRecord> _played;
    std::vector<bool> _pauseLog;
    std::unordered_map<std::string, long long> _counts;  // one entry per clip file, so it stays small
    long long _totalPlays = 0;
};

}  // namespace engine
