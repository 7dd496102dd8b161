// SPDX-License-Identifier: MIT
#include "Scripts/battle/Level.h"

#include "engine/core/FieldTraits.h"

namespace game {

void Level::Describe(engine::FieldTable& t) { t.Add("waves", &Level::waves); }

void Level::Check(engine::ReadContext& ctx) const {
    if (waves.empty()) ctx.FailAt("waves", "a level with at least one wave");
}

}  // namespace game
