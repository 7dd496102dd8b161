// SPDX-License-Identifier: MIT
// The Inventor's fire bombs: lobbed like the Wizard's stones; the first one burns all around where it lands.
#include <algorithm>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"

namespace game {

namespace {
engine::Routine FireBombVolley(Bullet& self) {
    self.ThrowLobbedVolley(self.attackType);
    co_return;
}
}  // namespace

void RegisterFireBombAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Inventor_FireBomb",
        .type = AttackType::Inventor_FireBomb,
        .volley = FireBombVolley,
        .steers = true,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 1), 2, 5); },
        .noun = "fire bomb",
        .nouns = "fire bombs",
    });
}

}  // namespace game
