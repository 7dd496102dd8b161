// SPDX-License-Identifier: MIT
// The Samurai's hammers: a fan of spinning hammers, each thrown a moment after the one before at its own target.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace game {

using engine::GameObject;
using engine::LeftOf;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitSeconds;

namespace {

/// One hammer: after startDelay seconds it spins at its target (another one when it is gone) until it hits or its
/// life is over.
Routine HammerFly(Bullet& self, Ref<GameObject> target, float startDelay) {
    // Only the wait is staggered. The life counter t starts after it, so a hammer thrown late
    // still gets its full flight time.
    if (startDelay > 0) co_await WaitSeconds(startDelay);
    engine::Tweens& tweens = engine::Tweens::Of(self);
    GameObject* spinT = self.gameObject().FindChild("Bullet");
    if (!spinT) spinT = &self.gameObject();
    // The spin repeats forever at 800 degrees a second and never ends by itself. Its id is kept so
    // that each way out of the loop can cancel it before the hammer is destroyed.
    const int spinId =
        tweens.RotateZBy(*spinT, -360.f, 0.45f).SetEase(engine::Ease::Linear).Repeat(engine::Tween::Forever).Id();
    Ref<GameObject> hitVFX = self.gameObject().FindChild("hit");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);
    SetChildActive(self.gameObject(), "wind_fx", true);
    const float moveSpeed = 3.25f;
    float reTargetT = 0;
    const float maxLife = 2.5f;
    float t = 0;
    while (true) {
        const float dt = self.runtime().time().deltaTime;
        GameObject& obj = self.gameObject();
        if (!Usable(target.get())) {
            // Time without a usable target adds up, and a new search runs only once it passes 0.15
            // s. With frames of 0.06 s the third one searches (0.18). This spares a search on
            // every frame.
            reTargetT += dt;
            if (reTargetT > 0.15f) {
                target = self.FindClosestEnemyTransform();
                reTargetT = 0;
            }
            // Past this check the target is dereferenced for the heading and the hit test, so an
            // empty one has to end the flight here.
            if (!target) {
                engine::Tweens::Of(self).Cancel(spinId);
                self.DestroySelf();
                co_return;
            }
        }
        // The heading is taken afresh each frame with no turn limit, so a change of target bends
        // the path at once.
        Vec3 dir = Norm(target->position() - obj.position());
        obj.SetPosition(obj.position() + dir * (moveSpeed * dt));
        if (self.Reached(*target, 0.3f)) {
            self.OnHitEnemy(target);
            engine::Tweens::Of(self).Cancel(spinId);
            // The hit picture was hidden at the start and shows for 0.1 s. The hammer must outlive
            // that wait, because the picture is its child.
            if (GameObject* h = hitVFX.get()) h->SetActive(true);
            co_await WaitSeconds(0.1f);
            self.DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        // At 3.25 units a second, 2.5 s of life lets a hammer cover about 8 units.
        if (t >= maxLife) {
            engine::Tweens::Of(self).Cancel(spinId);
            self.DestroySelf();
            co_return;
        }
    }
}

// Creates every hammer in one go and leaves the stagger to each HammerFly's own delay. The volley
// object therefore has nothing to wait for and goes right after the loop.
Routine HammerVolley(Bullet& self) {
    const int count = Bullet::VolleySize(self.attackType, self.chainCount);
    std::vector<Ref<GameObject>> targets = self.VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = self.LaunchDirection(targets[0]);
    const Vec3 p = self.gameObject().position();
    for (int i = 0; i < count; ++i) {
        Bullet* h = self.ShotAt(Fan(p, fwd, LeftOf(fwd), i, count, 16.f, 0.3f, 0.18f).spawn);
        SetChildActive(h->gameObject(), "wind_fx", true);
        // Hammer 0 leaves at once and hammer 4 after 0.24 s. The index relies on VolleyTargets
        // giving an entry for each shot whenever it gives any.
        engine::StartRoutine(HammerFly(*h, targets[static_cast<size_t>(i)], 0.06f * static_cast<float>(i)));
    }
    self.DestroySelf();
}

}  // namespace

// The volley size is c + 3 held to 4 to 8: c = 1 gives 4, c = 3 gives 6, c = 9 gives 8. The
// saturating add keeps a huge c from wrapping round below the clamp.
void RegisterHammerAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Samurai_Hammer",
        .type = AttackType::Samurai_Hammer,
        .volley = HammerVolley,
        .flight = [](Bullet& self, Ref<GameObject> target) { return HammerFly(self, target, 0.f); },
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 3), 4, 8); },
        .noun = "hammer",
        .nouns = "hammers",
    });
}

}  // namespace game
