// SPDX-License-Identifier: MIT
// Fuzz target over the replay reader: any bytes must either be refused with a one-line reason naming a line, or
// read into a recording inside the reader's bounds whose events are in frame order.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/input/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    engine::Replay r;
    std::string why;
    if (!engine::ReadReplayStream(in, "fuzz", r, why)) {
        if (why.rfind("fuzz: ", 0) != 0 || why.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    if (!why.empty() || r.scene.empty()) std::abort();
    const int64_t frames = r.Frames();
    if (frames < 0 || frames > engine::kMaxReplayFrames) std::abort();
    if (r.endFrame && !r.deltas.empty() && *r.endFrame != static_cast<int64_t>(r.deltas.size())) std::abort();
    int64_t last = 0;
    for (const auto& input : r.inputs) {
        if (input.frame < 1 || input.frame < last || input.frame > frames) std::abort();
        last = input.frame;
    }
    for (size_t i = 1; i < r.store.size(); ++i)
        if (!(r.store[i - 1].key < r.store[i].key)) std::abort();
    return 0;
}
