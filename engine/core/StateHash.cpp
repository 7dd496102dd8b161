// SPDX-License-Identifier: MIT
#include "engine/core/StateHash.h"

#include <cmath>
#include <cstdio>


namespace engine {

// Folds values into one running 64-bit number: the other methods turn their value into bytes for
// Bytes, which xors each byte in and multiplies modulo 2^64, so the feeding order changes the
// result.
void StateHasher::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        _h ^= p[i];
        _h *= 1099511628211ull;
    }
}

void StateHasher::U64(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, sizeof b);
}

void StateHasher::String(std::string_view s) {
    // The length keeps neighbours apart: "ab", "c" and "a", "bc" share the same letters.
    U64(s.size());
    Bytes(s.data(), s.size());
}

void StateHasher::Rounded(float v) {
    if (std::isnan(v)) {
        String("nan");
    } else if (std::isinf(v)) {
        String(v > 0 ? "+inf" : "-inf");
    } else {
        // Past 2^53/1024 a double no longer holds every step; nothing in a battle is that far away.
        I64(std::llround(static_cast<double>(v) * 1024.0));
    }
}

std::string StateHashLine(uint64_t hash) {
    // The 11 characters, 16 digits and the terminator need 28 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "state-hash %016llx", static_cast<unsigned long long>(hash));
    return buf;
}

}  // namespace engine
