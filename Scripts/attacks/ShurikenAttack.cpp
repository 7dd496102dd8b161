// SPDX-License-Identifier: MIT
// The Samurai's shuriken: a fan of spinning stars released one after another on real time, each at its own target.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/shared/BattlePause.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;

namespace {

// Flies one star straight at its target's present position each frame, until it hits or 3 s have
// passed. The spin is applied by hand here, so there is no tween to cancel on the way out.
Routine SingleShuriken(Bullet& self, Ref<GameObject> target) {
    Ref<GameObject> spinT = self.gameObject().FindChild("Bullet");
    float t = 0;
    const float spinSpeed = 1080.f;
    const float moveSpeed = 8.f;
    const float lifeMax = 3.f;
    const float hitRadius = 0.25f;
    while (true) {
        // The lines below dereference the target without a check, so the flight goes on only while
        // HoldTarget says there is one.
        if (!self.HoldTarget(target)) co_return;
        const float dt = self.runtime().time().deltaTime;
        GameObject& obj = self.gameObject();
        // The position before the step is kept for the hit test. At 8 units a second a frame of
        // 1/30 s moves the star 0.27, more than the hit radius of 0.25, so testing the end point
        // alone could miss.
        const Vec3 from = obj.position();
        obj.SetPosition(from + Norm(target->position() - from) * (moveSpeed * dt));
        if (GameObject* spin = spinT.get()) spin->SetLocalRotation(spin->localRotation() + spinSpeed * dt);
        if (self.ReachedAlong(from, *target, hitRadius)) {
            self.OnHitEnemy(target);
            self.DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        if (t >= lifeMax) {
            self.DestroySelf();
            co_return;
        }
    }
}

// Works out targets and fan slots once at the start, then releases a star every 0.08 s. The fan
// keeps its place and heading even if the enemies move meanwhile.
Routine ShurikenVolley(Bullet& self) {
    const int shurikenCount = Bullet::VolleySize(self.attackType, self.chainCount);
    const float spreadDeg = 18.f;
    const float delayBetween = 0.08f;
    const float forwardSpacing = 0.25f;
    const float sideSpacing = 0.12f;
    // The targets come nearest first, so the first one gives the fan its heading.
    std::vector<Ref<GameObject>> targets = self.VolleyTargets(shurikenCount);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 forward = Norm(targets[0]->position() - self.gameObject().position());
    const std::vector<FanSlot> fan = VolleyFan(self.scene(), self.gameObject().position(), forward, shurikenCount,
                                               spreadDeg, forwardSpacing, sideSpacing);
    SetChildActive(self.gameObject(), "Bullet", false);  // only the shuriken are drawn
    for (int i = 0; i < shurikenCount; ++i) {
        Bullet* s = self.ShotAt(fan[static_cast<size_t>(i)].spawn);
        // The volley's own picture is off, so each shot's picture is switched on explicitly.
        SetChildActive(s->gameObject(), "Bullet", true);
        engine::StartRoutine(SingleShuriken(*s, targets[static_cast<size_t>(i)]));
        // The wait is on the volley object, which therefore stays until the last star is out:
        // about 1.9 s for 24 stars.
        co_await BattlePause::WaitRealSecondsOfPlay(self, delayBetween);
    }
    self.DestroySelf();
}

}  // namespace

// The volley size is four stars for each step of c, held to 4 to 24: c = 0 and c = 1 both give 4,
// c = 3 gives 12, and from c = 6 on it stays at 24. The multiplication saturates, so a huge c also
// ends at 24.
void RegisterShurikenAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Samurai_Shiruken_Spinning",
        .type = AttackType::Samurai_Shiruken_Spinning,
        .volley = ShurikenVolley,
        .flight = SingleShuriken,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingMul(4, std::max(c, 1)), 4, 24); },
        .noun = "shuriken",
        .nouns = "shuriken",
    });
}

}  // namespace game
