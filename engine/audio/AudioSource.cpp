// SPDX-License-Identifier: MIT
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/audio/AudioOut.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/JsonFile.h"

namespace fs = std::filesystem;

namespace engine {

// Resolves sound and music names to files, checks the headers of such files, and passes play and
// pause requests to the runtime's audio output. The resolvers set up by RegisterSoundKind turn a
// name into a clip holding a path, and PlayOneShot and PlayMusic hand that path on with a volume
// clamped to 0..1. CheckSoundFiles does not go through the resolvers: it lists the audio folder
// itself and throws on the first file whose header is refused. The two header readers report a
// fault in the value they return, and CheckSoundFiles turns it into the exception.
void AudioSource::Describe(FieldTable& t) {
    t.Add("clip", &AudioSource::clip);
    t.Add("volume", &AudioSource::volume);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
    if (!c) return;
    // The product is clamped, not the factors: volume 0.8 with a scale of 1.5 gives 1.2 and plays
    // at 1, while 0.5 with 1.5 plays at 0.75.
    runtime().audio().Play(c->file, std::clamp(volume * volumeScale, 0.f, 1.f));
}

namespace {
/// Declares an asset kind whose names are files <dir>/<name><extension> (no name may leave the folder); each
/// resolved name becomes a Clip {name, file} kept for the whole run.
template <class Clip>
void DeclareFileKind(AssetDb& assets, const std::string& prefix, const fs::path& dir, const std::string& extension) {
    auto& kind = assets.DeclareKind<Clip>(prefix);
    // Each clip is a separate heap object, so the raw pointers the resolver hands out stay valid
    // when the vector grows. The resolver captures the shared pointer, so the clips live at least
    // as long as it does.
    auto store = std::make_shared<std::vector<std::unique_ptr<Clip>>>();
    assets.Keep(store);
    kind.resolver = [store, dir, extension](const std::string& name) -> void* {
        // Two dots anywhere refuse the name, even in "a..b". A leading slash is refused because
        // joining an absolute path to dir would discard dir. A name with a subfolder, such as
        // "ui/click", passes.
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return nullptr;
        fs::path p = dir / (name + extension);
        // With the error code overload a file system error counts as "not a regular file", so the
        // name resolves to null instead of throwing.
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return nullptr;
        store->push_back(std::make_unique<Clip>(Clip{name, p.string()}));
        return store->back().get();
    };
}
}  // namespace

void RegisterSoundKind(AssetDb& assets, const std::string& dataDir) {
    const fs::path dir = fs::path(dataDir) / "audio";
    DeclareFileKind<AudioClip>(assets, "sound", dir, ".wav");
    DeclareFileKind<MusicClip>(assets, "music", dir / "music", ".ogg");
}

namespace {
WavHeader WavFault(std::string place, std::string expected) {
    return HeaderCheck::Refuse<WavHeader>(std::move(place), std::move(expected));
}
// Builds the value byte by byte, so the host's byte order and alignment do not matter: 44 AC 00 00
// gives 0xAC44, which is 44100. Each byte is widened before its shift, which keeps the top one out
// of a signed int's sign bit.
std::uint32_t Le32(const unsigned char* b) {
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}
unsigned Le16(const unsigned char* b) { return unsigned(b[0]) | (unsigned(b[1]) << 8); }
}  // namespace

WavHeader ReadWavHeader(std::istream& in) {
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return WavFault("/RIFF", "a RIFF header of type WAVE");
    WavHeader h;
    // Also picks the fault's place: a file that ends early is reported under /fmt before a format
    // chunk was accepted and under /data after it.
    bool haveFormat = false;
    // Chunks follow one another; only their headers and the format chunk are read.
    for (int chunk = 0; chunk < 1000; ++chunk) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return WavFault(haveFormat ? "/data" : "/fmt", haveFormat ? "a \"data\" chunk" : "a \"fmt \" chunk");
        std::uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char f[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) return WavFault("/fmt", "a format chunk of 16 bytes or more");
            h.format = static_cast<int>(Le16(f));
            h.channels = static_cast<int>(Le16(f + 2));
            // Capped at the largest int before the cast, so an oversized rate shows up in the
            // fault message as a large number and not a negative one.
            h.sampleRate = static_cast<int>(std::min<std::uint32_t>(Le32(f + 4), 0x7fffffff));
            h.bitsPerSample = static_cast<int>(Le16(f + 14));
            // PCM, MS ADPCM, IEEE float, A-law, mu-law, IMA ADPCM, extensible: what SDL's WAV reader decodes.
            static const int kFormats[] = {1, 2, 3, 6, 7, 0x11, 0xFFFE};
            if (std::find(std::begin(kFormats), std::end(kFormats), h.format) == std::end(kFormats))
                return WavFault("/fmt/audioFormat", "PCM, float, ADPCM, A-law or mu-law samples, not format " +
                                                         std::to_string(h.format));
            if (h.channels < 1 || h.channels > 8)
                return WavFault("/fmt/channels", "1 to 8 channels, not " + std::to_string(h.channels));
            if (h.sampleRate < 1 || h.sampleRate > 384000)
                return WavFault("/fmt/sampleRate", "a sample rate from 1 to 384000 Hz, not " + std::to_string(h.sampleRate));
            // Only PCM (1) and float (3) have their sample width checked here; the other formats
            // pass with the width the file states.
            if ((h.format == 1 && h.bitsPerSample != 8 && h.bitsPerSample != 16 && h.bitsPerSample != 24 &&
                 h.bitsPerSample != 32) ||
                (h.format == 3 && h.bitsPerSample != 32 && h.bitsPerSample != 64))
                return WavFault("/fmt/bitsPerSample", "8, 16, 24 or 32 bits (32 or 64 for float), not " +
                                                          std::to_string(h.bitsPerSample));
            haveFormat = true;
            // The 16 bytes just read come off, so the skip below covers only what is left of the
            // chunk: a size of 18 leaves 2. The earlier check for at least 16 keeps this unsigned
            // subtraction from wrapping, and taking off an even number leaves the padding rule
            // unchanged.
            size -= 16;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return WavFault("/fmt", "a \"fmt \" chunk before the \"data\" chunk");
            h.ok = true;
            return h;
        }
        // Skip the rest of the chunk (chunks are padded to an even size).
        in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        // A file stream usually accepts a seek past its end, so a cut-off chunk tends to show up
        // at the next header read; this catches a seek that fails outright.
        if (!in) return WavFault(haveFormat ? "/data" : "/fmt", haveFormat ? "a \"data\" chunk" : "a \"fmt \" chunk");
    }
    // The limit bounds the work on a file that strings together very many tiny chunks.
    return WavFault("/data", "a \"data\" chunk within the first 1000 chunks");
}

OggHeader ReadOggHeader(std::istream& in) {
    auto fault = [](std::string place, std::string expected) {
        OggHeader h;
        h.place = std::move(place);
        h.expected = std::move(expected);
        return h;
    };
    // The first page: "OggS", version 0, the beginning-of-stream flag, then its segment table.
    unsigned char page[27];
    if (!in.read(reinterpret_cast<char*>(page), 27) || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0)
        return fault("/OggS", "an Ogg page");
    if (!(page[5] & 0x02)) return fault("/OggS", "the first page of an Ogg stream");
    // The count is a single byte, so it is at most 255 and fits the table. The table's contents
    // are not used; reading it moves the stream on to the packet data.
    const int segments = page[26];
    unsigned char table[255];
    if (!in.read(reinterpret_cast<char*>(table), segments)) return fault("/OggS", "a segment table");
    // The Vorbis identification header: packet type 1, "vorbis", version 0, channels, rate.
    unsigned char id[16];
    if (!in.read(reinterpret_cast<char*>(id), 16) || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0)
        return fault("/vorbis", "a Vorbis identification header (Ogg Vorbis, not Opus or FLAC)");
    OggHeader h;
    // In this header the version is in bytes 7 to 10, the channel count in byte 11 and the rate in
    // bytes 12 to 15, so the 16 bytes read are enough.
    h.channels = id[11];
    h.sampleRate = static_cast<int>(std::min<std::uint32_t>(Le32(id + 12), 0x7fffffff));
    if (Le32(id + 7) != 0) return fault("/vorbis/version", "Vorbis version 0");
    if (h.channels < 1 || h.channels > 8)
        return fault("/vorbis/channels", "1 to 8 channels, not " + std::to_string(h.channels));
    if (h.sampleRate < 1 || h.sampleRate > 384000)
        return fault("/vorbis/sampleRate", "a sample rate from 1 to 384000 Hz, not " + std::to_string(h.sampleRate));
    h.ok = true;
    return h;
}

void CheckSoundFiles(const std::string& dataDir) {
    fs::path dir = fs::path(dataDir) / "audio";
    // All .wav files are checked before the first .ogg, so when both kinds have a faulty file, the
    // .wav one is reported.
    for (auto& f : DataFiles(dir.string(), ".wav", true, dir.string())) {
        std::ifstream in(f, std::ios::binary);
        WavHeader h = in ? ReadWavHeader(in) : WavFault("/", "a readable file");
        if (!h.ok) throw DataError(f.string(), h.place, h.expected);
    }
    for (auto& f : DataFiles(dir.string(), ".ogg", true, dir.string())) {
        std::ifstream in(f, std::ios::binary);
        OggHeader h;
        if (in) h = ReadOggHeader(in);
        else h.place = "/", h.expected = "a readable file";
        if (!h.ok) throw DataError(f.string(), h.place, h.expected);
    }
}

void PlayMusic(Runtime& rt, const MusicClip* track, float volume) {
    // A null track takes the other branch, where the volume plays no part.
    if (track) rt.audio().PlayMusic(track->file, std::clamp(volume, 0.f, 1.f));
    else rt.audio().StopMusic();
}

void SetMusicPaused(Runtime& rt, bool paused) {
    rt.audio().SetMusicPaused(paused);
}

void SetAudioPaused(Runtime& rt, bool paused) { rt.audio().SetPaused(paused); }

bool IsAudioPaused(Runtime& rt) { return rt.audio().IsPaused(); }

}  // namespace engine
