// SPDX-License-Identifier: MIT
#include "Scripts/battle/Level.h"

#include "engine/core/FieldTraits.h"

#include <string>

namespace game {

void Level::Describe(engine::FieldTable& t) { t.Add("waves", &Level::waves); }

void Level::Check(engine::ReadContext& ctx) const {
    if (waves.empty()) ctx.FailAt("waves", "a level with at least one wave");
    // The last wave's clearing wins the level, so an offer after it could never show.
    if (waves.back().RoguelikeBool)
        ctx.FailAt("waves", "no offer after the last wave (RoguelikeBool on wave " + std::to_string(waves.size() - 1) +
                                "): clearing it wins the level");
}

}  // namespace game
