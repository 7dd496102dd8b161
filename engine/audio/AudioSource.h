// SPDX-License-Identifier: MIT
#pragma once
// Sound clips (data/audio/<name>.wav, assets "sound:<name>"), music tracks (data/audio/music/<name>.ogg, assets
// "music:<name>") and the source component that plays clips as one-shots.
#include <iosfwd>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Assets.h"

namespace engine {

class Runtime;
class AssetDb;

struct AudioClip {
    std::string name;
    std::string file;
};

/// A looping music track: an Ogg Vorbis file.
struct MusicClip {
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

/// Declares the "sound" asset kind (names resolve to <dataDir>/audio/<name>.wav) and the "music" kind (names
/// resolve to <dataDir>/audio/music/<name>.ogg).
void RegisterSoundKind(AssetDb& assets, const std::string& dataDir);

/// What a WAV file's RIFF header says, read without decoding the samples.
struct WavHeader : HeaderCheck {
    int format = 0, channels = 0, sampleRate = 0, bitsPerSample = 0;
};

/// Reads a RIFF/WAVE header: a "fmt " chunk of a format the sound device plays (PCM, float, ADPCM, A-law, mu-law),
/// 1 to 8 channels, 1 Hz to 384 kHz, then a "data" chunk. Reads only chunk headers; never throws.
WavHeader ReadWavHeader(std::istream& in);

/// What an Ogg Vorbis file's first page says: its identification header.
struct OggHeader {
    bool ok = false;
    int channels = 0, sampleRate = 0;
    std::string place;
    std::string expected;
};

/// Reads the first Ogg page and the Vorbis identification header in it (1 to 8 channels, 1 Hz to 384 kHz).
/// Never throws.
OggHeader ReadOggHeader(std::istream& in);

/// Reads the header of every .wav and .ogg under <dataDir>/audio; throws a DataError naming the first one that the
/// sound device could not play.
void CheckSoundFiles(const std::string& dataDir);

/// Starts the music track at this volume (0..1) in place of the one playing; a missing track stops the music.
void PlayMusic(Runtime& rt, const MusicClip* track, float volume);
/// Holds the music where it is, or lets it go on.
void SetMusicPaused(Runtime& rt, bool paused);

/// The global audio pause.
void SetAudioPaused(Runtime& rt, bool paused);
bool IsAudioPaused(Runtime& rt);

}  // namespace engine
