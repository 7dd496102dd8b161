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
#include "engine/data/Loader.h"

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

namespace {
WavHeader WavFault(std::string place, std::string expected) {
    return HeaderCheck::Refuse<WavHeader>(std::move(place), std::move(expected));
}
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
            if ((h.format == 1 && h.bitsPerSample != 8 && h.bitsPerSample != 16 && h.bitsPerSample != 24 &&
                 h.bitsPerSample != 32) ||
                (h.format == 3 && h.bitsPerSample != 32 && h.bitsPerSample != 64))
                return WavFault("/fmt/bitsPerSample", "8, 16, 24 or 32 bits (32 or 64 for float), not " +
                                                          std::to_string(h.bitsPerSample));
            haveFormat = true;
            size -= 16;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return WavFault("/fmt", "a \"fmt \" chunk before the \"data\" chunk");
            h.ok = true;
            return h;
        }
        // Skip the rest of the chunk (chunks are padded to an even size).
        in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        if (!in) return WavFault(haveFormat ? "/data" : "/fmt", haveFormat ? "a \"data\" chunk" : "a \"fmt \" chunk");
    }
    return WavFault("/data", "a \"data\" chunk within the first 1000 chunks");
}

void CheckSoundFiles(const std::string& dataDir) {
    fs::path dir = fs::path(dataDir) / "audio";
    for (auto& f : DataFiles(dir.string(), ".wav", true, dir.string())) {
        std::ifstream in(f, std::ios::binary);
        WavHeader h = in ? ReadWavHeader(in) : WavFault("/", "a readable file");
        if (!h.ok) throw DataError(f.string(), h.place, h.expected);
    }
}

void SetAudioPaused(Runtime& rt, bool paused) {
    if (auto* out = rt.Get<AudioOut>()) out->SetPaused(paused);
}

bool IsAudioPaused(Runtime& rt) {
    auto* out = rt.Get<AudioOut>();
    return out && out->IsPaused();
}

}  // namespace engine
