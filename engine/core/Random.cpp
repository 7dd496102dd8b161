// SPDX-License-Identifier: MIT
#include "engine/core/Random.h"

namespace engine {

namespace {
// Spreads one 64-bit seed over four state words with SplitMix64, steps them with xoshiro256**, and
// maps the raw words onto ranges. Each draw moves the same state on, so results depend on the
// order of calls as well as on the seed.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    for (auto& s : _s) s = SplitMix(x);
}

uint64_t Random::NextU64() {
    const uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    const uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Lemire's multiply-shift: unbiased enough for spans far below 2^32.
    unsigned __int128 m = static_cast<unsigned __int128>(NextU64() >> 32) * span;
    // The high half of the product is the offset: with span 6 and a draw of 0x80000000 it is 3,
    // giving a + 3.
    return static_cast<int>(a + static_cast<int64_t>(static_cast<uint64_t>(m >> 32)));
}

float Random::Value01() {
    // 24 random bits mapped onto [0, 1] with both ends reachable.
    return static_cast<float>(NextU64() >> 40) / 16777215.0f;
}

float Random::Range(float a, float b) {
    // Written as a negation so that a NaN bound also gives a.
    if (!(b > a)) return a;
    float v = a + (b - a) * Value01();
    return v > b ? b : v;
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        float x = Value01() * 2.f - 1.f, y = Value01() * 2.f - 1.f;
        if (x * x + y * y <= 1.f) return {x, y};
    }
}

}  // namespace engine
