// SPDX-License-Identifier: MIT
#pragma once
// Where the game's sounds go: the sound device in a window run, or a recorder in headless runs and tests.
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// Plays one-shot clips that overlap freely, with one global pause, and one looping music track beside them.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    /// Starts a one-shot of the clip file at this volume (0..1); while paused it waits for the resume.
    virtual void Play(const std::string& clipPath, float volume) = 0;
    /// Pauses or resumes everything that is playing.
    virtual void SetPaused(bool paused) = 0;
    /// True while the global pause is on.
    virtual bool IsPaused() const = 0;

    // Music: one looping track (an Ogg Vorbis file) that the global pause does not hold, so it plays on under the
    // boards that stop the battle. An output without music ignores these.
    /// Loops the track at this volume (0..1) in place of the one playing; asking for the track already playing only
    /// sets its volume, so it runs on without a restart.
    virtual void PlayMusic(const std::string& /*path*/, float /*volume*/) {}
    /// Stops the track; nothing plays until the next PlayMusic.
    virtual void StopMusic() {}
    /// Holds the track where it is, or lets it go on from there.
    virtual void SetMusicPaused(bool /*paused*/) {}
    /// True while the track is held.
    virtual bool IsMusicPaused() const { return false; }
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
    /// Forgets the records and the counts (the pause state and the music playing stay).
    void Clear();

    /// One music request as it arrived.
    struct MusicRecord {
        enum class Kind { Play, Stop, Pause, Resume };
        Kind kind = Kind::Play;
        std::string path;  // Play: the track
        float volume = 1;  // Play: its volume
    };
    void PlayMusic(const std::string& path, float volume) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;
    bool IsMusicPaused() const override { return _musicPaused; }
    /// The track that would be heard now (empty when none, or while it is held).
    std::string AudibleMusic() const { return _musicPaused ? std::string() : _music; }
    /// The track playing, held or not (empty when none).
    const std::string& CurrentMusic() const { return _music; }
    float MusicVolume() const { return _musicVolume; }
    /// The most recent music requests in call order (repeats included).
    const std::deque<MusicRecord>& MusicLog() const { return _musicLog; }

private:
    std::size_t _window;
    bool _paused = false;
    std::deque<PlayRecord> _played;
    std::vector<bool> _pauseLog;
    std::unordered_map<std::string, long long> _counts;  // one entry per clip file, so it stays small
    long long _totalPlays = 0;
    std::string _music;
    float _musicVolume = 0;
    bool _musicPaused = false;
    std::deque<MusicRecord> _musicLog;
    void LogMusic(MusicRecord r);
};

}  // namespace engine
