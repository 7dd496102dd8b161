// SPDX-License-Identifier: MIT
// The Inventor's attacks: lobbed fire bombs, piercing cogs and the drone's bee swarm (its daggers fly the volley
// shared with the Wizard, in Bullet.cpp).
#include "Scripts/attacks/Bullet.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/GameManager.h"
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

// Inventor: fire bomb -------------------------------------------------------------------------------------------

Routine Bullet::FireBombRoutine() {
    ThrowLobbedVolley(AttackType::Inventor_FireBomb);
    // The lobbed volley is thrown in one call with nothing to wait for. The co_return is still
    // needed: it is what makes this body a coroutine that yields a Routine.
    co_return;
}

// Inventor: piercing cogs --------------------------------------------------------------------------------------

Routine Bullet::PiercingCogsRoutine() {
    // The volley itself hurts nothing: only its cogs are drawn.
    SetChildActive(gameObject(), "Bullet", false);
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    const Vec3 own = gameObject().position();
    const float planeZ = nearest ? nearest->position().z : own.z;
    Vec3 f;
    if (const GameObject* n = nearest.get()) f = Norm(n->position() - own);
    else if (_direction.SqrLength() > 0) f = _direction;
    else f = {1, 0, 0};
    const Vec3 forward = Norm({f.x, f.y, 0});
    const float spreadDeg = 18.f;
    const float delayBetween = 0.4f;
    const float forwardSpacing = 0.35f;
    const float sideSpacing = 0.12f;
    const int cogCount = VolleySize(AttackType::Inventor_Piercing_Cogs, chainCount);
    const Vec3 basePos{own.x, own.y, planeZ};
    // All slots are worked out before the first wait, so the fan keeps its shape although its cogs
    // leave 0.4 seconds apart.
    const std::vector<FanSlot> fan =
        VolleyFan(scene(), basePos, forward, cogCount, spreadDeg, forwardSpacing, sideSpacing);
    for (int i = 0; i < cogCount; ++i) {
        const FanSlot& slot = fan[static_cast<size_t>(i)];
        Vec3 spawn = slot.spawn;
        spawn.z = planeZ;
        Bullet* cog = CloneAt(spawn);
        // Clears any routine already running on the copy, so that no other one moves it beside
        // CogFlyRoutine.
        engine::StopAllRoutines(*cog);
        cog->attackType = AttackType::Inventor_Piercing_Cogs;
        // The copy is taken from a volley whose "Bullet" child was switched off above, so the cog
        // has to switch its own back on.
        SetChildActive(cog->gameObject(), "Bullet", true);
        cog->_direction = slot.dir;
        cog->_damage = _damage;
        engine::StartRoutine(cog->CogFlyRoutine(planeZ));
        // The wait also follows the last cog: with 3 cogs they leave at 0, 0.4 and 0.8 seconds and
        // the volley object goes at about 1.2.
        co_await GameManager::WaitRealSecondsOfPlay(*this, delayBetween);
    }
    DestroySelf();
}

// Flies one cog for 3 seconds at 6 units per second, about 18 units of path, hurting each enemy it
// sweeps over once and flying on through. Only the lifetime ends the loop, not a hit.
Routine Bullet::CogFlyRoutine(float planeZ) {
    const float moveSpeed = 6.f;
    const float spinSpeedZ = -720.f;
    const float lifeSeconds = 3.f;
    const float hitRadius = 0.35f;
    std::vector<Ref<EnemyBehaviour>> hitSet;
    std::vector<engine::SpatialIndex::Found> near;
    Ref<GameObject> visual = gameObject().FindChild("Bullet");
    {
        Vec3 p = gameObject().position();
        gameObject().SetPosition({p.x, p.y, planeZ});
    }
    Vec3 prevPos = gameObject().position();
    float t = 0;
    while (t < lifeSeconds) {
        const float dt = runtime().time().deltaTime;
        // Read again each frame because the cogs are a steering type: the steering step in Update
        // may have turned the heading since the last one. Z is dropped so the cog stays in its
        // plane.
        Vec3 d = Norm({_direction.x, _direction.y, 0});
        // The step starts from prevPos, not from the object's present position, so a move the
        // steering step made in between is overwritten instead of adding to the cog's speed.
        Vec3 next = Vec3{prevPos.x, prevPos.y, 0} + d * (moveSpeed * dt);
        next.z = planeZ;
        EnemiesNearSegment(prevPos, next, hitRadius, near);
        for (const auto& f : near) {
            auto* e = static_cast<EnemyBehaviour*>(f.component);
            // The sweep first: only those it touches need the hit list.
            if (!SweptHit(prevPos, next, e->gameObject().position(), hitRadius)) continue;
            // An enemy stays within reach for several frames: crossing the 0.7 unit hit circle at
            // 6 units per second takes about 0.12 seconds, 7 frames at 60 per second. Without this
            // list it would be damaged in each of them.
            if (std::find(hitSet.begin(), hitSet.end(), Ref<EnemyBehaviour>(e)) != hitSet.end()) continue;
            e->ApplyDamage(_damage);
            hitSet.emplace_back(e);
        }
        gameObject().SetPosition(next);
        // Without a "Bullet" child the whole object spins instead; the step above is unaffected,
        // as it follows _direction and not the rotation.
        GameObject* spin = visual ? visual.get() : &gameObject();
        spin->SetLocalRotation(spin->localRotation() + spinSpeedZ * dt);
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
    DestroySelf();
}

// Inventor: drone bees -----------------------------------------------------------------------------------------

Routine Bullet::DroneRoutine() {
    // One target is picked for the whole swarm; each bee later finds its own replacement if it is
    // lost.
    Ref<GameObject> target = FindClosestEnemyTransform();
    if (!target) {
        DestroySelf();
        co_return;
    }
    SetChildActive(gameObject(), "Bullet", false);  // only the bees are drawn
    const int bees = VolleySize(AttackType::Inventor_Drone, chainCount);
    const int stings = StingsPerDrone(chainCount);
    for (int i = 0; i < bees; ++i) {
        GameObject& self = gameObject();
        Bullet* bee = CloneAt(self.position(), self.rotation());
        bee->attackType = AttackType::Inventor_Drone;
        SetChildActive(bee->gameObject(), "Bullet", true);
        bee->chainCount = chainCount;
        bee->areaRadius = areaRadius;
        bee->_damage = _damage;
        bee->_speed = _speed;
        bee->_direction = _direction;
        bee->FaceDirection();
        engine::StartRoutine(bee->BeeFlyRoutine(target, stings));
        co_await GameManager::WaitRealSecondsOfPlay(*this, 0.12f);
    }
    DestroySelf();
}

// Flies one bee: to a hover point, then for each sting a dive, the damage, a retreat and a new
// hover. When the stings are done or no enemy is left it flashes its effect and goes.
Routine Bullet::BeeFlyRoutine(Ref<GameObject> target, int stingCount) {
    if (!target) {
        DestroySelf();
        co_return;
    }
    const float cruiseSpeed = _speed;
    const float diveSpeed = 3.f * _speed;
    const Vec3 baseScale = gameObject().localScale();
    const Vec3 cruiseScale = baseScale * 1.15f;
    const Vec3 diveScale = baseScale * 0.88f;
    float time = 0;
    engine::Random& rng = runtime().random();
    // Picks a random point 0.6 to 1.2 units above the target and up to areaRadius to either side.
    // Capturing target by reference makes it follow a retarget; with the target gone the point
    // lies above the bee itself.
    auto hoverPoint = [&]() {
        const GameObject* base = target ? target.get() : &gameObject();
        const float x = rng.Range(-areaRadius, areaRadius);
        const float y = rng.Range(0.6f, 1.2f);
        return base->position() + Vec3{x, y, 0};
    };
    const float arrive = 0.12f;  // world units
    auto farFrom = [this, arrive](Vec3 p) { return Vec3::SqrDistance(gameObject().position(), p) > arrive * arrive; };
    // A step that passes by p arrives there too: a long frame must not carry the bee past it for good.
    auto stepPassed = [this, arrive](Vec3 from, Vec3 p) { return SweptHit(from, gameObject().position(), p, arrive); };

    // Approach a hover point above the target.
    Vec3 waypoint = hoverPoint();
    float approachT = 0;
    for (bool passed = false; !passed && farFrom(waypoint);) {
        const Vec3 from = gameObject().position();
        MoveWithWiggle(waypoint, 5.f, 1.2f, time, cruiseSpeed);
        passed = stepPassed(from, waypoint);
        approachT = MoveToward(approachT, 1.f, 1.2f * runtime().time().deltaTime);
        gameObject().SetLocalScale(LerpScale(baseScale, cruiseScale, approachT));
        co_await NextFrame();
    }

    for (int s = 0; s < stingCount; ++s) {
        // Dive onto the target (or the nearest enemy once it is gone).
        float diveT = 0;
        for (bool passed = false;;) {
            // Runs before the target is read, so a dive whose enemy has gone turns to the nearest
            // one in the same frame.
            RetargetWhenNeeded(target);
            const GameObject* tg = target.get();
            if (!tg) break;
            if (passed || !farFrom(tg->position())) break;
            const Vec3 from = gameObject().position();
            MoveWithWiggle(tg->position(), 0.45f, 1.2f, time, diveSpeed);
            // At a _speed of 5 a dive covers 0.25 units in a 60th of a second, more than the 0.24
            // unit width of the arrival circle, so the distance test alone could miss it.
            passed = stepPassed(from, tg->position());
            diveT = MoveToward(diveT, 1.f, 4.f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(cruiseScale, diveScale, diveT));
            co_await NextFrame();
        }
        // Sting.
        if (const GameObject* tg = target.get())
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
        // No enemy left: the remaining stings are dropped and the bee goes on to its closing
        // effect.
        if (!target) break;

        // Back off to a random point behind the bee.
        const Vec3 own = gameObject().position();
        const Vec3 dir = Norm(target->position() - own);
        const float back = rng.Range(0.8f, 1.2f);
        const float sideways = rng.Range(-0.6f, 0.6f);
        const Vec3 retreat = own - dir * back + LeftOf(dir) * sideways;
        float retreatT = 0;
        for (bool passed = false; !passed && farFrom(retreat);) {
            const Vec3 from = gameObject().position();
            MoveWithWiggle(retreat, 5.f, 1.2f, time, cruiseSpeed);
            passed = stepPassed(from, retreat);
            retreatT = MoveToward(retreatT, 1.f, 2.f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(diveScale, cruiseScale, retreatT));
            co_await NextFrame();
        }

        // Hover above the target again.
        waypoint = hoverPoint();
        float hoverT = 0;
        for (bool passed = false; !passed && farFrom(waypoint);) {
            const Vec3 from = gameObject().position();
            MoveWithWiggle(waypoint, 5.f, 1.2f, time, cruiseSpeed);
            passed = stepPassed(from, waypoint);
            hoverT = MoveToward(hoverT, 1.f, 1.5f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(diveScale, cruiseScale, hoverT));
            co_await NextFrame();
        }
    }

    Ref<GameObject> beeVfx = gameObject().FindChild("inv_bee_fx");
    if (!beeVfx) {
        DestroySelf();
        co_return;
    }
    beeVfx->SetActive(true);
    co_await WaitSeconds(0.1f);
    // The child is looked up again through its reference, since it may have gone during the wait.
    if (GameObject* fx = beeVfx.get()) fx->SetActive(false);
    DestroySelf();
}

// Samurai: hammers ---------------------------------------------------------------------------------------------

}  // namespace game
