// SPDX-License-Identifier: MIT
// The Inventor's daggers: the dagger volley (shared with the Wizard's daggers, in BulletVolleys.cpp), flying paths
// of their own rather than steering.
#include <algorithm>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"

namespace game {

void RegisterInventorDaggerAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Inventor_Dagger",
        .type = AttackType::Inventor_Dagger,
        .volley = [](Bullet& self) { return self.DaggerVolley(); },
        .flight = [](Bullet& self, engine::Ref<engine::GameObject> target) { return self.DaggerFlyRoutine(target); },
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 2), 3, 6); },
        .noun = "dagger",
        .nouns = "daggers",
    });
}

}  // namespace game
