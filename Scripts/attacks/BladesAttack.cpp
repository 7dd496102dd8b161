// SPDX-License-Identifier: MIT
// The Samurai's blades: a formation of blades that zig-zag at their targets, neighbours swinging in opposite phase,
// the swing narrowing as they close in.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::LeftOf;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitSeconds;

namespace {

Routine BladeZigZag(Bullet& self, Ref<GameObject> target, float phaseOffset) {
    // Toward the target at 4 units per second, swinging sideways 2 units wide, narrowing to 0.2 over 2.5 seconds.
    return self.ChaseAndHit(target, 0.25f, [&self, phaseOffset](Vec3 dir, float dt, float time) {
        const float minAmp = 0.2f;
        const float speed = 4.f;
        const float amp = 2.f;
        const float freq = 4.f;
        GameObject& obj = self.gameObject();
        float w = engine::Sin(time * freq + phaseOffset);
        float a = amp + (minAmp - amp) * std::clamp(time * 0.4f, 0.f, 1.f);
        obj.SetPosition(obj.position() + (dir * speed + LeftOf(dir) * (w * a)) * dt);
        self.Face(dir);
    });
}

Routine DelayStartBladeZigZag(Bullet& self, Ref<GameObject> target, float phaseOffset, float delay) {
    co_await WaitSeconds(delay);
    co_await BladeZigZag(self, target, phaseOffset);
}

Routine BladesVolley(Bullet& self) {
    const int count = Bullet::VolleySize(self.attackType, self.chainCount);
    std::vector<Ref<GameObject>> targets = self.VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = self.LaunchDirection(targets[0]);
    const Vec3 side = LeftOf(fwd);
    const std::vector<Spot> spots = BladeFormation(count, self.gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        // Neighbouring blades swing in opposite phase: in the wedge the last one, in the wider formation every second.
        const bool opposite = count == 3 ? k == 2 : k % 2 == 1;
        const float phase = opposite ? kPi : 0.f;
        Bullet* b = self.ShotAt(spots[k].position);
        if (spots[k].delay > 0)
            engine::StartRoutine(DelayStartBladeZigZag(*b, targets[k], phase, spots[k].delay));
        else
            engine::StartRoutine(BladeZigZag(*b, targets[k], phase));
    }
    self.DestroySelf();
}

}  // namespace

void RegisterBladesAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Samurai_Blades",
        .type = AttackType::Samurai_Blades,
        .volley = BladesVolley,
        .flight = [](Bullet& self, Ref<GameObject> target) { return BladeZigZag(self, target, 0.f); },
        .volleySize = [](int c) { return std::max(std::min(engine::SaturatingAdd(c, 3), 6), 3); },
        .noun = "blade",
        .nouns = "blades",
    });
}

}  // namespace game
