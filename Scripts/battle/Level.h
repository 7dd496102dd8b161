// SPDX-License-Identifier: MIT
#pragma once
// A level: its waves in play order.
#include <vector>

#include "Scripts/battle/Wave.h"

namespace game {

struct Level {
    static void Describe(engine::FieldTable& t);
    std::vector<Wave> waves;
    /// A level has at least one wave.
    void Check(engine::ReadContext& ctx) const;
};

}  // namespace game
