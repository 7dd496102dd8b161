// SPDX-License-Identifier: MIT
// The Wizard's stones: a wedge of stones lobbed at the nearest enemies; the first one crushes all around where it
// lands.
#include <algorithm>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"

namespace game {

namespace {
engine::Routine WizardStoneVolley(Bullet& self) {
    self.ThrowLobbedVolley(self.attackType);
    co_return;
}
}  // namespace

void RegisterWizardStoneAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Wizard_WizStone",
        .type = AttackType::Wizard_WizStone,
        .volley = WizardStoneVolley,
        .steers = true,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 1), 2, 5); },
        .noun = "stone",
        .nouns = "stones",
    });
}

}  // namespace game
