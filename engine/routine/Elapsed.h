// SPDX-License-Identifier: MIT
#pragma once
// The one rule for "has this much time passed yet", shared by routine waits and tweens.
namespace engine {

/// True once `elapsed` seconds cover a span of `span` seconds. The clocks add float frame times in double, so a span
/// is allowed to fall short by a few float roundings (relative 1e-5): 0.1 s at 60 frames a second is exactly six
/// frames, and a positive span never counts as passed while the clock stands still.
constexpr bool SpanReached(double elapsed, double span) {
    if (span <= 0) return true;
    return elapsed >= span - span * 1e-5;
}

}  // namespace engine
