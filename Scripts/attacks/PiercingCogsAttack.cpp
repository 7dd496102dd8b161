// SPDX-License-Identifier: MIT
// The Inventor's piercing cogs: a fan of spinning cogs released one after another on real time, each cutting
// through every enemy on its path once.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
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

/// One cog along its heading on the plane z = planeZ for its lifetime.
Routine CogFly(Bullet& self, float planeZ) {
    const float moveSpeed = 6.f;
    const float spinSpeedZ = -720.f;
    const float lifeSeconds = 3.f;
    const float hitRadius = 0.35f;
    std::vector<Ref<EnemyBehaviour>> hitSet;
    std::vector<engine::SpatialIndex::Found> near;
    Ref<GameObject> visual = self.gameObject().FindChild("Bullet");
    {
        Vec3 p = self.gameObject().position();
        self.gameObject().SetPosition({p.x, p.y, planeZ});
    }
    Vec3 prevPos = self.gameObject().position();
    float t = 0;
    while (t < lifeSeconds) {
        const float dt = self.runtime().time().deltaTime;
        Vec3 d = Norm({self.direction().x, self.direction().y, 0});
        Vec3 next = Vec3{prevPos.x, prevPos.y, 0} + d * (moveSpeed * dt);
        next.z = planeZ;
        self.EnemiesNearSegment(prevPos, next, hitRadius, near);
        for (const auto& f : near) {
            auto* e = static_cast<EnemyBehaviour*>(f.component);
            // The sweep first: only those it touches need the hit list.
            if (!Bullet::SweptHit(prevPos, next, e->gameObject().position(), hitRadius)) continue;
            if (std::find(hitSet.begin(), hitSet.end(), Ref<EnemyBehaviour>(e)) != hitSet.end()) continue;
            e->ApplyDamage(self.damage());
            hitSet.emplace_back(e);
        }
        self.gameObject().SetPosition(next);
        GameObject* spin = visual ? visual.get() : &self.gameObject();
        spin->SetLocalRotation(spin->localRotation() + spinSpeedZ * dt);
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
    self.DestroySelf();
}

Routine PiercingCogsVolley(Bullet& self) {
    // The volley itself hurts nothing: only its cogs are drawn.
    SetChildActive(self.gameObject(), "Bullet", false);
    Ref<GameObject> nearest = self.FindClosestEnemyTransform();
    const Vec3 own = self.gameObject().position();
    const float planeZ = nearest ? nearest->position().z : own.z;
    Vec3 f;
    if (const GameObject* n = nearest.get())
        f = Norm(n->position() - own);
    else if (self.direction().SqrLength() > 0)
        f = self.direction();
    else
        f = {1, 0, 0};
    const Vec3 forward = Norm({f.x, f.y, 0});
    const float spreadDeg = 18.f;
    const float delayBetween = 0.4f;
    const float forwardSpacing = 0.35f;
    const float sideSpacing = 0.12f;
    const int cogCount = Bullet::VolleySize(self.attackType, self.chainCount);
    const Vec3 basePos{own.x, own.y, planeZ};
    const std::vector<FanSlot> fan =
        VolleyFan(self.scene(), basePos, forward, cogCount, spreadDeg, forwardSpacing, sideSpacing);
    for (int i = 0; i < cogCount; ++i) {
        const FanSlot& slot = fan[static_cast<size_t>(i)];
        Vec3 spawn = slot.spawn;
        spawn.z = planeZ;
        Bullet* cog = self.ShotAt(spawn);
        engine::StopAllRoutines(*cog);
        SetChildActive(cog->gameObject(), "Bullet", true);
        cog->SetDirection(slot.dir);
        engine::StartRoutine(CogFly(*cog, planeZ));
        co_await BattlePause::WaitRealSecondsOfPlay(self, delayBetween);
    }
    self.DestroySelf();
}

}  // namespace

void RegisterPiercingCogsAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Inventor_Piercing_Cogs",
        .type = AttackType::Inventor_Piercing_Cogs,
        .volley = PiercingCogsVolley,
        // A cog flies its own heading on the plane it starts on: it aims at no one.
        .flight = [](Bullet& self, Ref<GameObject>) { return CogFly(self, self.gameObject().position().z); },
        .steers = true,
        .volleySize =
            [](int c) { return std::clamp(engine::SaturatingAdd(engine::SaturatingMul(2, std::max(c, 1)), 4), 6, 18); },
        .noun = "cog",
        .nouns = "cogs",
    });
}

}  // namespace game
