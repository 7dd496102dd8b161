// SPDX-License-Identifier: MIT
#include "engine/sdl/MixerAudioOut.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Plays one-shot clips on SDL_mixer channels and one looping music track, and stays silent when no
// device opens or the device is lost. Play turns a path into a cached chunk and a volume into a
// mixer level, then starts it on a free channel or, during a pause, queues it for SetPaused to
// start at the resume. Music has its own hold flag, which outlasts a change of track. Queued clips
// borrow their chunks from the clip cache, so freeing the cache must empty the queue too.
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 128;
constexpr std::size_t kMaxWaiting = 64;

/// A volume of 0..1 as the mixer's 0..128.
int MixerLevel(float volume) {
    // NaN and infinities become silence here, since clamp would pass a NaN on to lround, whose
    // result would then be unspecified.
    const float v = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    // 0.5 gives 64; a volume below 1/256 rounds to 0, which Play treats as nothing to start.
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}
}  // namespace

struct MixerAudioOut::Impl {
    Log& log;
    bool subsystem = false;
    bool open = false;
    bool paused = false;
    int channels = 0;
    std::unordered_map<std::string, Mix_Chunk*> clips;  // nullptr: the file could not be read (warned once)
    struct Waiting {
        Mix_Chunk* chunk;
        int volume;
    };
    std::vector<Waiting> waiting;
    Mix_Music* music = nullptr;
    std::string musicPath;  // the track asked for last (kept when it could not be read, so it is not retried)
    bool musicPaused = false;
    std::unordered_map<std::string, bool> badMusic;  // tracks that could not be read (warned once)

    explicit Impl(Log& l) : log(l) {}

    Mix_Chunk* Clip(const std::string& path) {
        // A failed load is cached as nullptr, so a bad path costs one disk read and one warning
        // however often it is played.
        auto it = clips.find(path);
        if (it != clips.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) log.Warning("cannot play sound '" + path + "': " + Mix_GetError());
        clips.emplace(path, chunk);
        return chunk;
    }

    int FreeChannel() {
        // A paused channel still counts as playing, so a clip held mid-way does not lose its
        // channel to a new one.
        for (int ch = 0; ch < channels; ++ch)
            if (!Mix_Playing(ch)) return ch;
        if (channels >= kMaxChannels) return -1;
        int first = channels;
        // Grows in steps of 16 up to the cap: with 32 busy channels the mixer is asked for 48, and
        // channel 32, the first new one, is returned. If the mixer grants no more, the result is
        // -1.
        channels = Mix_AllocateChannels(std::min(channels + 16, kMaxChannels));
        return first < channels ? first : -1;
    }

    void FreeMusic() {
        if (music) {
            // The track is stopped before its memory is freed, as the mixer streams from it.
            Mix_HaltMusic();
            Mix_FreeMusic(music);
            music = nullptr;
        }
        musicPath.clear();
    }

    void Start(Mix_Chunk* chunk, int volume) {
        int ch = FreeChannel();
        if (ch < 0) return;  // every channel busy: this one-shot is dropped
        // A channel keeps the volume of its previous clip, so the level is set before the new one
        // starts.
        Mix_Volume(ch, volume);
        Mix_PlayChannel(ch, chunk, 0);
    }
};

MixerAudioOut::MixerAudioOut(Log& log) : _impl(std::make_unique<Impl>(log)) {
    Impl& m = *_impl;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.Warning(std::string("no sound device (") + SDL_GetError() + "); the game plays silently");
        return;
    }
    // Recorded apart from open, so the destructor stops the subsystem even when the mixer fails to
    // open below.
    m.subsystem = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log.Warning(std::string("no sound device (") + Mix_GetError() + "); the game plays silently");
        return;
    }
    m.open = true;
    m.channels = Mix_AllocateChannels(kStartChannels);
}

MixerAudioOut::~MixerAudioOut() {
    Impl& m = *_impl;
    // Chunks go after their channels are halted and before the mixer closes. After DeviceLost this
    // block is skipped, because everything in it has been released already, but the subsystem is
    // still stopped.
    if (m.open) {
        m.FreeMusic();
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : m.clips)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    if (m.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioOut::Play(const std::string& clipPath, float volume) {
    Impl& m = *_impl;
    if (!m.open) return;
    Mix_Chunk* chunk = m.Clip(clipPath);
    if (!chunk) return;
    int level = MixerLevel(volume);
    // Checked after the load, so a silent play still brings the clip into the cache but takes
    // neither a channel nor a place in the queue.
    if (level == 0) return;
    if (m.paused) {
        // Started at the resume, like every other sound held by the pause.
        if (m.waiting.size() < kMaxWaiting) m.waiting.push_back({chunk, level});
        return;
    }
    m.Start(chunk, level);
}

void MixerAudioOut::SetPaused(bool paused) {
    Impl& m = *_impl;
    if (m.paused == paused) return;
    // Stored even without a device, so IsPaused answers with what was asked.
    m.paused = paused;
    if (!m.open) {
        m.waiting.clear();
        return;
    }
    if (paused) {
        // This holds the channels playing now; a clip started later would still be heard, which is
        // why Play queues during a pause.
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
        for (const auto& w : m.waiting) m.Start(w.chunk, w.volume);
        m.waiting.clear();
    }
}

bool MixerAudioOut::IsPaused() const { return _impl->paused; }

void MixerAudioOut::PlayMusic(const std::string& path, float volume) {
    Impl& m = *_impl;
    if (!m.open) return;
    // Asking again for the loaded track changes its volume without restarting it.
    if (m.music && m.musicPath == path) {
        Mix_VolumeMusic(MixerLevel(volume));
        return;
    }
    // The old track ends even when the new one is known to be unreadable, leaving silence rather
    // than the wrong music.
    m.FreeMusic();
    if (m.badMusic.count(path)) return;
    m.music = Mix_LoadMUS(path.c_str());
    if (!m.music) {
        m.log.Warning("cannot play music '" + path + "': " + Mix_GetError());
        m.badMusic[path] = true;
        return;
    }
    m.musicPath = path;
    Mix_VolumeMusic(MixerLevel(volume));
    // -1 loops without end. A track that loads but will not start is marked bad like an unreadable
    // one, so later calls skip it.
    if (Mix_PlayMusic(m.music, -1) != 0) {
        m.log.Warning("cannot play music '" + path + "': " + Mix_GetError());
        m.FreeMusic();
        m.badMusic[path] = true;
        return;
    }
    // A track begun while music is held starts paused and waits for SetMusicPaused(false).
    if (m.musicPaused) Mix_PauseMusic();
}

void MixerAudioOut::StopMusic() {
    Impl& m = *_impl;
    if (m.open) m.FreeMusic();
}

void MixerAudioOut::SetMusicPaused(bool paused) {
    Impl& m = *_impl;
    m.musicPaused = paused;
    if (!m.open || !m.music) return;
    if (paused) Mix_PauseMusic();
    else Mix_ResumeMusic();
}

bool MixerAudioOut::IsMusicPaused() const { return _impl->musicPaused; }

bool MixerAudioOut::HasDevice() const { return _impl->open; }

void MixerAudioOut::DeviceLost() {
    Impl& m = *_impl;
    if (!m.open) return;
    m.log.Warning("the sound device was lost; the game goes on without sound");
    m.FreeMusic();
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : m.clips)
        if (chunk) Mix_FreeChunk(chunk);
    m.clips.clear();
    // The queued entries point at the chunks just freed.
    m.waiting.clear();
    Mix_CloseAudio();
    m.open = false;
}

// Counts paused channels too; clips still in the queue have no channel and are not included.
int MixerAudioOut::ActiveVoices() const { return _impl->open ? Mix_Playing(-1) : 0; }

bool MixerAudioOut::MusicPlaying() const {
    // The mixer reports paused music as playing, hence the second check.
    return _impl->open && _impl->music && Mix_PlayingMusic() && !Mix_PausedMusic();
}

int MixerAudioOut::WaitingClips() const { return static_cast<int>(_impl->waiting.size()); }

}  // namespace engine
