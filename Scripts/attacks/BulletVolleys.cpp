// SPDX-License-Identifier: MIT
// The volleys two attacks fly alike: the lobbed stones and fire bombs, and the daggers of the Wizard and the
// Inventor.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleEffect.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::LeftOf;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitSeconds;

// The lobbed volley of the wizard stone and the fire bomb ------------------------------------------------------

void Bullet::ThrowLobbedVolley(AttackType cloneType) {
    const int c = chainCount;
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    const int count = VolleySize(cloneType, c);
    const Vec3 fwd = LaunchDirection(nearest);
    const Vec3 side = LeftOf(fwd);
    const Vec3 p = gameObject().position();
    std::vector<Spot> spots;
    // A count of two is laid out here as a pair 0.35 apart, level with each other. Any other count
    // starts from Wedge, and the fourth stone is added 0.4 ahead and the fifth 0.49 behind, 0.12
    // seconds late. Counts above five add no further spots here.
    if (count == 2) {
        spots = {{p + side * 0.175f, 0.f}, {p - side * 0.175f, 0.f}};
    } else {
        spots = Wedge(p, fwd, side);
        if (count >= 4) spots.push_back({p + fwd * 0.4f, 0.f});
        if (count >= 5) spots.push_back({p - fwd * 0.49f, 0.12f});
    }
    for (size_t k = 0; k < spots.size(); ++k) {
        Bullet* b = CloneAt(spots[k].position);
        b->_damage = _damage;
        b->_speed = _speed;
        b->attackType = cloneType;
        b->chainCount = 1;
        // Only the clone at the first spot is the main one. In LobbedSingle the others vanish on
        // landing, so the volley shows one impact and deals its area damage once, however many
        // stones fly.
        const bool isMain = k == 0;
        const float delay = spots[k].delay;
        if (delay > 0)
            engine::StartRoutine(b->DelayStartLobbed(delay, isMain));
        else
            engine::StartRoutine(b->LobbedSingle(isMain));
    }
    DestroySelf();
}

// The clone already stands at its spot while it waits. LobbedSingle looks for enemies only after
// the wait, so a late stone aims at where they are by then.
Routine Bullet::DelayStartLobbed(float delay, bool isMain) {
    co_await WaitSeconds(delay);
    co_await LobbedSingle(isMain);
}

Routine Bullet::LobbedSingle(bool isMain) {
    // The effect is held as a Ref because it is used again after the flight, many frames later,
    // and is looked up afresh there.
    Ref<GameObject> hitVFX = gameObject().FindChild("hit_vfx");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);

    // Landing point: straight above with no enemy, on the only one, or between the nearest two.
    const Vec3 own = gameObject().position();
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(own, 2);
    Vec3 end;
    if (sorted.empty())
        end = own + Vec3{0, 2, 0};
    else if (sorted.size() == 1)
        end = sorted[0]->gameObject().position();
    else
        end = (sorted[0]->gameObject().position() + sorted[1]->gameObject().position()) * 0.5f;
    engine::Random& rng = runtime().random();
    // Each stone draws its own scatter, so stones with the same aim land apart. The main stone's
    // scatter also shifts the centre of the damage, which is taken from where it lands.
    const float jx = rng.Range(-0.25f, 0.25f);
    const float jy = rng.Range(-0.15f, 0.15f);
    const Vec3 endPos = end + Vec3{jx, jy, 0};

    const Vec3 startPos = own;
    // The flight is a quadratic Bezier curve whose control point lies 2.2 above the midpoint. The
    // curve itself rises half of that: from (0, 0) to (0, 4) the control point is (0, 4.2) and the
    // stone is at height 3.1 when g is 0.5.
    const Vec3 ctrlPos = (startPos + endPos) / 2.f + Vec3{0, 2.2f, 0};
    const float flightTime = 1.4f;
    const Vec3 startScale = gameObject().localScale();
    const Vec3 midScale = startScale * 1.1f;
    float t = 0;
    do {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        t += dt / flightTime;
        float g = engine::SmoothStep01(t);
        float h = 1.f - g;
        self.SetPosition(startPos * (h * h) + ctrlPos * (2.f * g * h) + endPos * (g * g));
        // The sine is 0 at both ends and 1 halfway, so the stone swells to 1.1 times its size and
        // returns. The clamp removes the tiny negative value a float sine can give near pi.
        self.SetLocalScale(startScale + (midScale - startScale) * std::clamp(engine::Sin(g * kPi), 0.f, 1.f));
        // This is the derivative of the curve, so the stone points along its path. A tangent of
        // almost no length has no usable direction, and the old facing is kept.
        Vec3 tangent = (ctrlPos - startPos) * (2.f * h) + (endPos - ctrlPos) * (2.f * g);
        if (tangent.SqrLength() > 0.0001f) Face(tangent);
        co_await NextFrame();
    } while (t < 1.f);

    // Landing.
    _speed = 0;
    // The point of impact is read again after a wait, so the body is stopped first: velocity left
    // on it would carry the damage away from the landing point.
    if (auto* rb = GetComponent<engine::Rigidbody2D>()) {
        rb->SetVelocity({0, 0});
        rb->SetAngularVelocity(0);
        rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    }
    if (!isMain) {
        DestroySelf();
        co_return;
    }
    GameObject* fx = hitVFX.get();
    if (fx) fx->SetActive(true);
    DisableRenderers(gameObject(), fx);
    // The damage waits for the effect to build up: 0.25 seconds without a particle effect,
    // otherwise 30 percent of its duration, at most 0.5. A 1 second effect gives 0.3, a 2 second
    // one 0.5. Enemies are gathered after this wait, so those near at that moment are hit.
    float effectDelay = 0.25f;
    if (fx)
        if (auto* pe = fx->GetComponent<engine::ParticleEffect>()) effectDelay = std::min(0.3f * pe->Duration(), 0.5f);
    co_await WaitSeconds(effectDelay);

    const Vec3 landing = gameObject().position();
    std::vector<engine::SpatialIndex::Found> near;
    // A segment with equal ends searches around a single point. The exact test below uses squared
    // distance, 2.25 being 1.5 times 1.5.
    EnemiesNearSegment(landing, landing, 1.5f, near);
    for (const auto& f : near) {
        auto* e = static_cast<EnemyBehaviour*>(f.component);
        // On the field's plane: a unit's depth (each spawn is drawn a little further back) is no distance.
        const Vec3 p = e->gameObject().position();
        const float dx = p.x - landing.x, dy = p.y - landing.y;
        if (dx * dx + dy * dy <= 2.25f) e->ApplyDamage(_damage);
    }
    co_await WaitSeconds(2.f);
    DestroySelf();
}

// Daggers (Wizard and Inventor) --------------------------------------------------------------------------------

Routine Bullet::DaggerVolley() {
    const int count = VolleySize(attackType, chainCount);
    std::vector<Ref<GameObject>> targets = VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 side = LeftOf(fwd);
    const std::vector<Spot> spots = BladeFormation(count, gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        // Spots and targets are paired by index, so VolleyTargets must return at least one entry
        // for each spot of the formation.
        Ref<GameObject> target = targets[k];
        Bullet* d = CloneAt(spots[k].position);
        d->attackType = attackType;
        d->chainCount = 1;
        d->_damage = _damage;
        d->_speed = _speed;
        const GameObject* tg = target.get();
        // The aim is taken from the dagger's own spot, not from the middle of the formation, so
        // daggers at the sides turn inward or outward to their targets.
        d->_direction = tg ? Norm(tg->position() - spots[k].position) : fwd;
        d->FaceDirection();
        if (spots[k].delay > 0)
            engine::StartRoutine(d->DelayStartDaggerFly(target, spots[k].delay));
        else
            engine::StartRoutine(d->DaggerFlyRoutine(target));
    }
    DestroySelf();
}

// The target may be gone when the wait ends. ChaseAndHit then skips its loop and only destroys the
// dagger.
Routine Bullet::DelayStartDaggerFly(Ref<GameObject> target, float delay) {
    co_await WaitSeconds(delay);
    co_await DaggerFlyRoutine(target);
}

Routine Bullet::DaggerFlyRoutine(Ref<GameObject> target) {
    // Straight at the target, speeding up from 1 unit per second by 5 each second.
    return ChaseAndHit(target, 0.2f, [this](Vec3 dir, float dt, float accelTime) {
        const float startSpeed = 1.f;
        const float accelRate = 5.f;
        GameObject& self = gameObject();
        _direction = dir;
        FaceDirection();
        // The speed follows from the time flown: 1 at launch, 3 after 0.4 seconds and 11 after 2
        // seconds.
        self.SetPosition(self.position() + dir * ((startSpeed + accelRate * accelTime) * dt));
    });
}

// The step function is taken by value so that it lives in the coroutine's frame. The caller's
// lambda is a temporary, and a reference to it would dangle once the routine is suspended. A lost
// target ends the chase without a search for another.
Routine Bullet::ChaseAndHit(Ref<GameObject> target, float hitRadius, std::function<void(Vec3, float, float)> step) {
    float time = 0;
    while (Usable(target.get())) {
        const float dt = runtime().time().deltaTime;
        // The whole step is tested, so a long frame cannot carry the projectile past its target.
        const Vec3 from = gameObject().position();
        step(Norm(target->position() - from), dt, time);
        if (ReachedAlong(from, *target, hitRadius)) {
            OnHitEnemy(target);
            break;
        }
        time += dt;
        co_await NextFrame();
    }
    DestroySelf();
}

}  // namespace game
