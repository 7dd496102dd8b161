// SPDX-License-Identifier: MIT
// The Inventor's drone swarm: bees released one after another on real time; each hovers over the nearest enemy,
// dives to sting it a few times (backing off and hovering again between stings) and fades.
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
using engine::LeftOf;
using engine::MoveToward;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitSeconds;

namespace {

/// A bee's flight so far: its target (the nearest enemy once that one is gone) and the clock of its wiggle.
struct BeeFlight {
    Ref<GameObject> target;
    float time = 0;  // seconds of wiggle
};

/// How one leg of a bee's flight is flown.
struct BeeLeg {
    float wiggle;  // sideways swing, world units per second
    float speed;   // world units per second
    Vec3 scaleFrom, scaleTo;
    float easeRate;  // share of the change of scale per second
};

/// World units from a point at which a bee is there.
constexpr float kArrive = 0.12f;

/// One leg: the bee wiggles toward point until it is there or its step passes by it (a long frame must not carry it
/// past for good), its scale easing from one to the other. A dive (dive set) flies at the target itself, re-aimed
/// each frame, and ends at once when no enemy is left.
Routine FlyLeg(Bullet& self, BeeFlight& flight, BeeLeg leg, Vec3 point, bool dive) {
    float eased = 0;
    for (bool passed = false;;) {
        if (dive) {
            self.RetargetWhenNeeded(flight.target);
            const GameObject* tg = flight.target.get();
            if (!tg) co_return;
            point = tg->position();
        }
        if (passed || Vec3::SqrDistance(self.gameObject().position(), point) <= kArrive * kArrive) co_return;
        const Vec3 from = self.gameObject().position();
        self.MoveWithWiggle(point, leg.wiggle, 1.2f, flight.time, leg.speed);
        passed = Bullet::SweptHit(from, self.gameObject().position(), point, kArrive);
        eased = MoveToward(eased, 1.f, leg.easeRate * self.runtime().time().deltaTime);
        self.gameObject().SetLocalScale(LerpScale(leg.scaleFrom, leg.scaleTo, eased));
        co_await NextFrame();
    }
}

/// One bee: hover over the target, then stingCount times dive, sting, back off and hover again.
Routine BeeFly(Bullet& self, Ref<GameObject> target, int stingCount) {
    if (!target) {
        self.DestroySelf();
        co_return;
    }
    const float cruiseSpeed = self.speed();
    const float diveSpeed = 3.f * self.speed();
    const Vec3 baseScale = self.gameObject().localScale();
    const Vec3 cruiseScale = baseScale * 1.15f;
    const Vec3 diveScale = baseScale * 0.88f;
    BeeFlight flight{target};
    engine::Random& rng = self.runtime().random();
    auto hoverPoint = [&]() {
        const GameObject* base = flight.target ? flight.target.get() : &self.gameObject();
        const float x = rng.Range(-self.areaRadius, self.areaRadius);
        const float y = rng.Range(0.6f, 1.2f);
        return base->position() + Vec3{x, y, 0};
    };

    co_await FlyLeg(self, flight, {5.f, cruiseSpeed, baseScale, cruiseScale, 1.2f}, hoverPoint(), false);
    for (int s = 0; s < stingCount; ++s) {
        co_await FlyLeg(self, flight, {0.45f, diveSpeed, cruiseScale, diveScale, 4.f}, {}, true);
        // Sting.
        if (const GameObject* tg = flight.target.get())
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(self.damage());
        if (!flight.target) break;
        // Back off to a random point behind the bee, then hover above the target again.
        const Vec3 own = self.gameObject().position();
        const Vec3 dir = Norm(flight.target->position() - own);
        const float back = rng.Range(0.8f, 1.2f);
        const float sideways = rng.Range(-0.6f, 0.6f);
        const Vec3 retreat = own - dir * back + LeftOf(dir) * sideways;
        co_await FlyLeg(self, flight, {5.f, cruiseSpeed, diveScale, cruiseScale, 2.f}, retreat, false);
        co_await FlyLeg(self, flight, {5.f, cruiseSpeed, diveScale, cruiseScale, 1.5f}, hoverPoint(), false);
    }

    Ref<GameObject> beeVfx = self.gameObject().FindChild("inv_bee_fx");
    if (!beeVfx) {
        self.DestroySelf();
        co_return;
    }
    beeVfx->SetActive(true);
    co_await WaitSeconds(0.1f);
    if (GameObject* fx = beeVfx.get()) fx->SetActive(false);
    self.DestroySelf();
}

int StingsPerBee(int chainCount) { return std::clamp(engine::SaturatingAdd(chainCount, 1), 2, 6); }

Routine DroneVolley(Bullet& self) {
    Ref<GameObject> target = self.FindClosestEnemyTransform();
    if (!target) {
        self.DestroySelf();
        co_return;
    }
    SetChildActive(self.gameObject(), "Bullet", false);  // only the bees are drawn
    const int bees = Bullet::VolleySize(self.attackType, self.chainCount);
    const int stings = StingsPerBee(self.chainCount);
    for (int i = 0; i < bees; ++i) {
        GameObject& obj = self.gameObject();
        Bullet* bee = self.ShotAt(obj.position(), obj.rotation());
        SetChildActive(bee->gameObject(), "Bullet", true);
        bee->chainCount = self.chainCount;
        bee->areaRadius = self.areaRadius;
        bee->SetSpeed(self.speed());
        bee->SetDirection(self.direction());
        bee->FaceDirection();
        engine::StartRoutine(BeeFly(*bee, target, stings));
        co_await BattlePause::WaitRealSecondsOfPlay(self, 0.12f);
    }
    self.DestroySelf();
}

}  // namespace

void RegisterDroneAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Inventor_Drone",
        .type = AttackType::Inventor_Drone,
        .volley = DroneVolley,
        .flight = [](Bullet& self,
                     Ref<GameObject> target) { return BeeFly(self, target, StingsPerBee(self.chainCount)); },
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 3), 3, 24); },
        .strikes = StingsPerBee,
        .noun = "drone",
        .nouns = "drones",
        .damageWords = "Damage per sting: ",
    });
}

}  // namespace game
