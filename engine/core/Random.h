// SPDX-License-Identifier: MIT
#pragma once
// The game's own random generator (xoshiro256**) and its range mapping; the same seed gives the same battle.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t NextU64();
    /// Uniform int in [a, b); an empty or inverted range gives a.
    int Range(int a, int b);
    /// Uniform float in [a, b], both ends included; an inverted range gives a.
    float Range(float a, float b);
    /// Uniform float in [0, 1].
    float Value01();
    /// Uniform point inside the unit circle.
    Vec2 InsideUnitCircle();

private:
    uint64_t _s[4];
};

}  // namespace engine
