#include "engine/audio/AudioOut.h"

#include <algorithm>

namespace engine {

RecordingAudioOut::RecordingAudioOut(std::size_t window) : _window(std::max<std::size_t>(1, window)) {}

void RecordingAudioOut::Play(const std::string& clipPath, float volume) {
    if (_played.size() >= _window) _played.pop_front();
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

void RecordingAudioOut::Clear() {
    _played.clear();
    _pauseLog.clear();
    _counts.clear();
    _totalPlays = 0;
}

}  // namespace engine
