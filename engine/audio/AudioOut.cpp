// SPDX-License-Identifier: MIT
#include "engine/audio/AudioOut.h"

#include <algorithm>

namespace engine {

// Turns sound and music requests into entries in bounded logs instead of sound. The one-shot,
// pause and music logs each drop their oldest entry once they hold _window entries, while the
// per-clip counts and the total keep growing until Clear. A window of 0 is raised to 1, because
// the trimming removes an entry before adding one and would otherwise pop from an empty container.
RecordingAudioOut::RecordingAudioOut(std::size_t window) : _window(std::max<std::size_t>(1, window)) {}

void RecordingAudioOut::Play(const std::string& clipPath, float volume) {
    if (_played.size() >= _window) _played.pop_front();
    // Stores the pause state as it is at this call, so a later SetPaused leaves the record
    // unchanged.
    _played.push_back({clipPath, volume, _paused});
    ++_counts[clipPath];
    ++_totalPlays;
}

void RecordingAudioOut::SetPaused(bool paused) {
    _paused = paused;
    // Pauses are rare (a few per battle), so dropping the oldest from the front of the vector costs nothing.
    if (_pauseLog.size() >= _window) _pauseLog.erase(_pauseLog.begin());
    _pauseLog.push_back(paused);
}

long long RecordingAudioOut::CountOf(const std::string& clipPath) const {
    const auto it = _counts.find(clipPath);
    return it == _counts.end() ? 0 : it->second;
}

void RecordingAudioOut::LogMusic(MusicRecord r) {
    if (_musicLog.size() >= _window) _musicLog.pop_front();
    _musicLog.push_back(std::move(r));
}

void RecordingAudioOut::PlayMusic(const std::string& path, float volume) {
    _music = path;
    _musicVolume = volume;
    LogMusic({MusicRecord::Kind::Play, path, volume});
}

void RecordingAudioOut::StopMusic() {
    _music.clear();
    _musicVolume = 0;
    LogMusic({MusicRecord::Kind::Stop, "", 0});
}

void RecordingAudioOut::SetMusicPaused(bool paused) {
    _musicPaused = paused;
    LogMusic({paused ? MusicRecord::Kind::Pause : MusicRecord::Kind::Resume, "", 0});
}

void RecordingAudioOut::Clear() {
    _musicLog.clear();
    _played.clear();
    _pauseLog.clear();
    _counts.clear();
    _totalPlays = 0;
}

}  // namespace engine
