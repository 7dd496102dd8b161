#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioOut.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace fs = std::filesystem;

namespace engine {

void AudioSource::Describe(FieldTable& t) {
    t.Add("clip", &AudioSource::clip);
    t.Add("volume", &AudioSource::volume);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
    if (!c) return;
    if (auto* out = runtime().Get<AudioOut>()) out->Play(c->file, std::clamp(volume * volumeScale, 0.f, 1.f));
}

void RegisterSoundKind(AssetDb& assets, const std::string& dataDir) {
    auto& kind = assets.DeclareKind<AudioClip>("sound");
    auto store = std::make_shared<std::vector<std::unique_ptr<AudioClip>>>();
    assets.Keep(store);
    std::string dir = (fs::path(dataDir) / "audio").string();
    kind.resolver = [store, dir](const std::string& name) -> void* {
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
        fs::path p = fs::path(dir) / (name + ".wav");
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return nullptr;
        store->push_back(std::make_unique<AudioClip>(AudioClip{name, p.string()}));
        return store->back().get();
    };
}

void SetAudioPaused(Runtime& rt, bool paused) {
    if (auto* out = rt.Get<AudioOut>()) out->SetPaused(paused);
}

bool IsAudioPaused(Runtime& rt) {
    auto* out = rt.Get<AudioOut>();
    return out && out->IsPaused();
}

}  // namespace engine
