#pragma once
// Sound clips (data/audio/<name>.wav, assets "sound:<name>") and the source component that plays them as one-shots.
#include <string>

#include "engine/core/Component.h"
#include "engine/data/Assets.h"

namespace engine {

class Runtime;
class AssetDb;

struct AudioClip {
    std::string name;
    std::string file;
};

/// Plays one-shots that overlap freely through the runtime's sound output.
class AudioSource : public Component {
public:
    static void Describe(FieldTable& t);
    Asset<AudioClip> clip;
    float volume = 1;  // 0..1

    /// Plays a clip once at volume x volumeScale; nothing when the clip is missing or there is no sound output.
    void PlayOneShot(const AudioClip* c, float volumeScale = 1.f);
};

/// Declares the "sound" asset kind: names resolve to <dataDir>/audio/<name>.wav.
void RegisterSoundKind(AssetDb& assets, const std::string& dataDir);

/// The global audio pause.
void SetAudioPaused(Runtime& rt, bool paused);
bool IsAudioPaused(Runtime& rt);

}  // namespace engine
