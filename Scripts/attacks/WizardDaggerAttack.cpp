// SPDX-License-Identifier: MIT
// The Wizard's magic daggers: the dagger volley (shared with the Inventor's daggers, in BulletVolleys.cpp).
#include <algorithm>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"

namespace game {

void RegisterWizardDaggerAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Wizard_Dagger",
        .type = AttackType::Wizard_Dagger,
        .volley = [](Bullet& self) { return self.DaggerVolley(); },
        .flight = [](Bullet& self, engine::Ref<engine::GameObject> target) { return self.DaggerFlyRoutine(target); },
        .steers = true,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 2), 3, 6); },
        .noun = "dagger",
        .nouns = "daggers",
    });
}

}  // namespace game
