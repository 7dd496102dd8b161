// SPDX-License-Identifier: MIT
#pragma once
// The sound device through SDL_mixer: one-shot clips on many channels and one global pause.
#include <memory>
#include <string>

#include "engine/audio/AudioOut.h"

namespace engine {

class Log;

/// One-shots on SDL_mixer channels with a clip cache by path. Without a sound device, or once it is lost, the
/// game goes on silently after one warning line.
class MixerAudioOut : public AudioOut {
public:
    /// Opens the sound device (SDL's audio subsystem is started here and stopped in the destructor).
    explicit MixerAudioOut(Log& log);
    ~MixerAudioOut() override;
    MixerAudioOut(const MixerAudioOut&) = delete;
    MixerAudioOut& operator=(const MixerAudioOut&) = delete;

    /// Plays the clip file once at this volume (0..1) on a free channel; clips started while paused begin at
    /// the resume. A clip that cannot be read is warned about once and then skipped.
    void Play(const std::string& clipPath, float volume) override;
    /// Pauses or resumes every channel.
    void SetPaused(bool paused) override;
    bool IsPaused() const override;
    /// Loops an Ogg Vorbis track through SDL_mixer's music stream (apart from the channels, so the pause leaves
    /// it playing). A track that cannot be read is warned about once and then skipped.
    void PlayMusic(const std::string& path, float volume) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;
    bool IsMusicPaused() const override;

    /// True while sound reaches a device.
    bool HasDevice() const;
    /// The device went away: stops every channel, warns once, and stays silent.
    void DeviceLost();
    /// Channels currently playing or paused mid-clip.
    int ActiveVoices() const;
    /// Clips waiting for the resume.
    int WaitingClips() const;
    /// True while a music track is heard (playing and not held).
    bool MusicPlaying() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
