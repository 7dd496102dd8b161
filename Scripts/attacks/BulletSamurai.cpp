// SPDX-License-Identifier: MIT
// The Samurai's attacks: hammers, zig-zag blades, arrow rain and shuriken.
#include "Scripts/attacks/Bullet.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::LeftOf;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::TurnToward;
using engine::Vec3;
using engine::WaitSeconds;

Routine Bullet::HammerRoutine() {
    const int count = VolleySize(AttackType::Samurai_Hammer, chainCount);
    std::vector<Ref<GameObject>> targets = VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 p = gameObject().position();
    for (int i = 0; i < count; ++i) {
        Bullet* h = CloneAt(Fan(p, fwd, LeftOf(fwd), i, count, 16.f, 0.3f, 0.18f).spawn);
        h->attackType = AttackType::Samurai_Hammer;
        h->_damage = _damage;
        SetChildActive(h->gameObject(), "wind_fx", true);
        // The stagger lives in each hammer: the fourth waits 0.18 seconds by itself. That lets the
        // volley object go at once instead of staying to launch them.
        engine::StartRoutine(h->HammerFlyRoutine(targets[static_cast<size_t>(i)], 0.06f * static_cast<float>(i)));
    }
    DestroySelf();
}

// Flies one hammer straight at its target as it moves, for at most about 2.5 seconds after the
// start delay, some 8 units of path. Every way out of the loop cancels the spin, which otherwise
// repeats for ever.
Routine Bullet::HammerFlyRoutine(Ref<GameObject> target, float startDelay) {
    if (startDelay > 0) co_await WaitSeconds(startDelay);
    engine::Tweens& tweens = engine::Tweens::Of(*this);
    GameObject* spinT = gameObject().FindChild("Bullet");
    if (!spinT) spinT = &gameObject();
    const int spinId = tweens.RotateZBy(*spinT, -360.f, 0.45f).SetEase(engine::Ease::Linear).Repeat(engine::Tween::Forever).Id();
    Ref<GameObject> hitVFX = gameObject().FindChild("hit");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);
    SetChildActive(gameObject(), "wind_fx", true);
    const float moveSpeed = 3.25f;
    float reTargetT = 0;
    const float maxLife = 2.5f;
    float t = 0;
    while (true) {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        // A target that is inactive but still exists is flown at until 0.15 seconds have added up,
        // then the nearest enemy is taken. An empty reference ends the hammer below in the same
        // frame, unless a new target was just found.
        if (!Usable(target.get())) {
            reTargetT += dt;
            if (reTargetT > 0.15f) {
                target = FindClosestEnemyTransform();
                reTargetT = 0;
            }
            if (!target) {
                engine::Tweens::Of(*this).Cancel(spinId);
                DestroySelf();
                co_return;
            }
        }
        Vec3 dir = Norm(target->position() - self.position());
        self.SetPosition(self.position() + dir * (moveSpeed * dt));
        if (Reached(*target, 0.3f)) {
            OnHitEnemy(target);
            // Cancelled before the wait below, because OnHitEnemy has removed the "Bullet" child
            // the spin may be turning.
            engine::Tweens::Of(*this).Cancel(spinId);
            if (GameObject* h = hitVFX.get()) h->SetActive(true);
            co_await WaitSeconds(0.1f);
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        if (t >= maxLife) {
            engine::Tweens::Of(*this).Cancel(spinId);
            DestroySelf();
            co_return;
        }
    }
}

// Samurai: zig-zag blades --------------------------------------------------------------------------------------

Routine Bullet::BladesRoutine() {
    const int count = VolleySize(AttackType::Samurai_Blades, chainCount);
    std::vector<Ref<GameObject>> targets = VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 side = LeftOf(fwd);
    const std::vector<Spot> spots = BladeFormation(count, gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        // Neighbouring blades swing in opposite phase: in the wedge the last one, in the wider formation every second.
        const bool opposite = count == 3 ? k == 2 : k % 2 == 1;
        // Half a turn of phase flips the sign of the sine: when one blade swings left, its
        // opposite swings right.
        const float phase = opposite ? kPi : 0.f;
        Bullet* b = CloneAt(spots[k].position);
        b->attackType = AttackType::Samurai_Blades;
        b->_damage = _damage;
        if (spots[k].delay > 0)
            engine::StartRoutine(b->DelayStartBladeZigZag(targets[k], phase, spots[k].delay));
        else
            engine::StartRoutine(b->BladeZigZag(targets[k], phase));
    }
    DestroySelf();
}

Routine Bullet::DelayStartBladeZigZag(Ref<GameObject> target, float phaseOffset, float delay) {
    co_await WaitSeconds(delay);
    co_await BladeZigZag(target, phaseOffset);
}

// Not a coroutine itself: it hands back the routine of ChaseAndHit, which does the aiming, the hit
// test and the removal. The lambda only makes the step of one frame and works on this blade
// through the captured this.
Routine Bullet::BladeZigZag(Ref<GameObject> target, float phaseOffset) {
    // Toward the target at 4 units per second, swinging sideways 2 units wide, narrowing to 0.2 over 2.5 seconds.
    return ChaseAndHit(target, 0.25f, [this, phaseOffset](Vec3 dir, float dt, float time) {
        const float minAmp = 0.2f;
        const float speed = 4.f;
        const float amp = 2.f;
        const float freq = 4.f;
        GameObject& self = gameObject();
        float w = engine::Sin(time * freq + phaseOffset);
        // The swing falls in a straight line with time: 2 at the start, 1.1 after 1.25 seconds,
        // 0.2 from 2.5 seconds on.
        float a = amp + (minAmp - amp) * std::clamp(time * 0.4f, 0.f, 1.f);
        // w * a is a sideways speed, since the whole sum is scaled by dt. At 2 units per second
        // and 4 radians per second the blade strays about 2 / 4 = 0.5 units from its middle line.
        self.SetPosition(self.position() + (dir * speed + LeftOf(dir) * (w * a)) * dt);
        Face(dir);
    });
}

// Samurai: arrow rain ------------------------------------------------------------------------------------------

Routine Bullet::ArrowRainRoutine() {
    const int count = VolleySize(AttackType::Samurai_ArrowRain, chainCount);
    // One arrow for each of the nearest, repeated in order when there are fewer enemies than arrows.
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(gameObject().position(), static_cast<size_t>(count));
    if (sorted.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 own = gameObject().position();
    const Vec3 first = Norm(sorted[0]->gameObject().position() - own);
    const Vec3 d{first.x, first.y, 0};
    const int b = count - 1;
    const size_t n = sorted.size();
    for (int i = 0; i < count; ++i) {
        // With 3 enemies and 5 arrows the targets run 0, 1, 2, 0, 1.
        Ref<GameObject> target(&sorted[static_cast<size_t>(i) % n]->gameObject());
        // Arrows spread in turn to both sides of the line of flight, later ones farther out. With
        // 5 arrows the offsets are 0.05, -0.1875, 0.325, -0.4625 and 0.6.
        float off = 0.05f + 0.55f * std::clamp(static_cast<float>(i) / static_cast<float>(b), 0.f, 1.f);
        if (i % 2 == 1) off = -off;
        Vec3 spawn = own + Vec3{-d.y, d.x, 0} * off;
        Bullet* arrow = CloneAt(spawn);
        arrow->attackType = AttackType::Samurai_ArrowRain;
        arrow->_damage = _damage;
        SetChildActive(arrow->gameObject(), "trail_vfx", true);
        engine::StartRoutine(arrow->ArrowRainArrowDelayed(target, 0.05f * static_cast<float>(i)));
    }
    DestroySelf();
}

Routine Bullet::ArrowRainArrowDelayed(Ref<GameObject> target, float delay) {
    if (delay > 0) co_await WaitSeconds(delay);
    co_await ArrowRainArrow(target);
}

// Flies one arrow that turns toward its target but hits the first enemy found on its path, target
// or not, and then ends. It also ends after 2 seconds or when no enemy is left.
Routine Bullet::ArrowRainArrow(Ref<GameObject> target) {
    gameObject().SetLocalScale(gameObject().localScale() * 0.85f);
    // HoldTarget has already destroyed the arrow when it returns false, so there is only the
    // return left to do.
    if (!HoldTarget(target)) co_return;
    Vec3 forward = Norm(target->position() - gameObject().position());
    // An arrow spawned right on its target has no direction to take; straight up gives the turning
    // below a heading to start from.
    if (forward.SqrLength() < 0.000001f) forward = {0, 1, 0};
    _direction = forward;
    FaceDirection();
    float curSpeed = 5.f;
    float t = 0;
    Vec3 prevPos = gameObject().position();
    std::vector<engine::SpatialIndex::Found> near;
    while (true) {
        if (t >= 2.f) {
            DestroySelf();
            co_return;
        }
        if (!HoldTarget(target)) co_return;
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        const Vec3 pos = self.position();
        Vec3 wanted = Norm(target->position() - pos);
        // Turns at most 540 degrees per second, 9 degrees in a 60th of a second, so a half turn
        // takes a third of a second and the arrow flies a curve.
        forward = Norm(TurnToward(forward, wanted, 540.f * dt));
        float wob = 0.1f * engine::Sin(7.f * t);
        curSpeed = std::min(curSpeed + 18.f * dt, 8.f);
        Vec3 next = pos + (forward * curSpeed + LeftOf(forward) * wob) * dt;
        self.SetPosition(next);
        Vec3 move = next - pos;
        // A frame with no time in it gives no move and so no direction to face; the arrow then
        // keeps its rotation.
        if (move.SqrLength() > 0.00000001f) Face(move);
        EnemiesNearSegment(prevPos, next, 0.28f, near);
        for (const auto& f : near) {
            auto* e = static_cast<EnemyBehaviour*>(f.component);
            if (!SweptHit(prevPos, next, e->gameObject().position(), 0.28f)) continue;
            e->ApplyDamage(_damage);
            SetChildActive(self, "hit", true);
            // The wait sits inside the loop over near, but the routine ends after it, so the list
            // is not read again once other frames have run.
            co_await WaitSeconds(0.08f);
            SetChildActive(gameObject(), "hit", false);
            DestroySelf();
            co_return;
        }
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
}

// Samurai: shuriken --------------------------------------------------------------------------------------------

Routine Bullet::ShirukenRoutine() {
    const int shurikenCount = VolleySize(AttackType::Samurai_Shiruken_Spinning, chainCount);
    const float spreadDeg = 18.f;
    const float delayBetween = 0.08f;
    const float forwardSpacing = 0.25f;
    const float sideSpacing = 0.12f;
    // The targets come nearest first, so the first one gives the fan its heading.
    std::vector<Ref<GameObject>> targets = VolleyTargets(shurikenCount);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 forward = Norm(targets[0]->position() - gameObject().position());
    const std::vector<FanSlot> fan =
        VolleyFan(scene(), gameObject().position(), forward, shurikenCount, spreadDeg, forwardSpacing, sideSpacing);
    SetChildActive(gameObject(), "Bullet", false);  // only the shuriken are drawn
    for (int i = 0; i < shurikenCount; ++i) {
        Bullet* s = CloneAt(fan[static_cast<size_t>(i)].spawn);
        s->attackType = AttackType::Samurai_Shiruken_Spinning;
        SetChildActive(s->gameObject(), "Bullet", true);
        s->_damage = _damage;
        // Targets were assigned before the first wait, so this one may be gone by now; the
        // HoldTarget call at the top of the flight then finds another.
        engine::StartRoutine(s->SingleShurikenRoutine(targets[static_cast<size_t>(i)]));
        co_await GameManager::WaitRealSecondsOfPlay(*this, delayBetween);
    }
    DestroySelf();
}

// Homes on its target with no turning limit and strikes only that one, passing over other enemies
// on the way.
Routine Bullet::SingleShurikenRoutine(Ref<GameObject> target) {
    Ref<GameObject> spinT = gameObject().FindChild("Bullet");
    float t = 0;
    const float spinSpeed = 1080.f;
    const float moveSpeed = 8.f;
    const float lifeMax = 3.f;
    const float hitRadius = 0.25f;
    while (true) {
        if (!HoldTarget(target)) co_return;
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        const Vec3 from = self.position();
        self.SetPosition(from + Norm(target->position() - from) * (moveSpeed * dt));
        if (GameObject* spin = spinT.get()) spin->SetLocalRotation(spin->localRotation() + spinSpeed * dt);
        // Tests the whole step and not just its end: a 0.1 second frame moves 0.8 units, more than
        // the 0.5 unit width of the hit circle.
        if (ReachedAlong(from, *target, hitRadius)) {
            OnHitEnemy(target);
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        // The lifetime caps a chase at about 24 units, retargets included, since t is not set back
        // when the target changes.
        if (t >= lifeMax) {
            DestroySelf();
            co_return;
        }
    }
}

}  // namespace game
