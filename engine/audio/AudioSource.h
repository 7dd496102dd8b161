#pragma once
// Sound clips (data/audio/<name>.wav, assets "sound:<name>") and the source component that plays them as one-shots.
#include <iosfwd>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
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

/// What a WAV file's RIFF header says, read without decoding the samples.
struct WavHeader : HeaderCheck {
    int format = 0, channels = 0, sampleRate = 0, bitsPerSample = 0;
};

/// Reads a RIFF/WAVE header: a "fmt " chunk of a format the sound device plays (PCM, float, ADPCM, A-law, mu-law),
/// 1 to 8 channels, 1 Hz to 384 kHz, then a "data" chunk. Reads only chunk headers; never throws.
WavHeader ReadWavHeader(std::istream& in);

/// Reads the header of every .wav under <dataDir>/audio; throws a DataError naming the first one that the sound
/// device could not play.
void CheckSoundFiles(const std::string& dataDir);

/// The global audio pause.
void SetAudioPaused(Runtime& rt, bool paused);
bool IsAudioPaused(Runtime& rt);

}  // namespace engine
