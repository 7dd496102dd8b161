// SPDX-License-Identifier: MIT
// Fuzz target over the sound files' header readers (Ogg Vorbis and WAV): any bytes must give either a header the
// sound device plays (1 to 8 channels, 1 Hz to 384 kHz) or a refusal that names a place and what was expected.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/audio/AudioSource.h"

namespace {

void CheckOgg(const std::string& bytes) {
    std::istringstream in(bytes);
    const engine::OggHeader h = engine::ReadOggHeader(in);
    if (h.ok) {
        if (h.channels < 1 || h.channels > 8 || h.sampleRate < 1 || h.sampleRate > 384000) std::abort();
    } else if (h.place.empty() || h.expected.empty()) {
        std::abort();
    }
}

void CheckWav(const std::string& bytes) {
    std::istringstream in(bytes);
    const engine::WavHeader h = engine::ReadWavHeader(in);
    if (h.ok) {
        if (h.channels < 1 || h.channels > 8 || h.sampleRate < 1 || h.sampleRate > 384000) std::abort();
    } else if (h.place.empty() || h.expected.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Both readers see every input: an Ogg page read as a WAV (and the other way round) must be refused too.
    CheckOgg(bytes);
    CheckWav(bytes);
    return 0;
}
