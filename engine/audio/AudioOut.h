#pragma once
// Where the game's sounds go: the sound device in a window run, or a recorder in headless runs and tests.
#include <string>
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

/// Records every request instead of making sound.
class RecordingAudioOut : public AudioOut {
public:
    /// One Play request as it arrived.
    struct PlayRecord {
        std::string clipPath;
        float volume = 1;
        bool whilePaused = false;
    };

    /// Records the clip, its volume and whether the pause was on.
    void Play(const std::string& clipPath, float volume) override;
    /// Records the change in the pause log (repeats of the same state are logged too).
    void SetPaused(bool paused) override;
    /// True while the pause is on.
    bool IsPaused() const override { return _paused; }

    /// Every Play request in call order.
    const std::vector<PlayRecord>& Played() const { return _played; }
    /// Every SetPaused value in call order.
    const std::vector<bool>& PauseLog() const { return _pauseLog; }
    /// How many times this clip path was played.
    int CountOf(const std::string& clipPath) const;
    /// Forgets the records (the pause state stays).
    void Clear();

private:
    bool _paused = false;
    std::vector<PlayRecord> _played;
    std::vector<bool> _pauseLog;
};

}  // namespace engine
