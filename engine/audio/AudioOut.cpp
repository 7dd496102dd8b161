#include "engine/audio/AudioOut.h"

#include <algorithm>

namespace engine {

void RecordingAudioOut::Play(const std::string& clipPath, float volume) {
    _played.push_back({clipPath, volume, _paused});
}

void RecordingAudioOut::SetPaused(bool paused) {
    _paused = paused;
    _pauseLog.push_back(paused);
}

int RecordingAudioOut::CountOf(const std::string& clipPath) const {
    return static_cast<int>(
        std::count_if(_played.begin(), _played.end(), [&](const PlayRecord& r) { return r.clipPath == clipPath; }));
}

void RecordingAudioOut::Clear() {
    _played.clear();
    _pauseLog.clear();
}

}  // namespace engine
