// SPDX-License-Identifier: MIT
// The Wizard's attacks: magic balls that home in, lobbed stones and the wind push (its daggers fly the volley
// shared with the Inventor, in Bullet.cpp).
#include "Scripts/attacks/Bullet.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::NextFrame;
using engine::Ref;
using engine::RightOf;
using engine::Routine;
using engine::TurnToward;
using engine::Vec3;
using engine::WaitSeconds;

// Wizard: magic ball -------------------------------------------------------------------------------------------

Routine Bullet::MagicBallRoutine() {
    const int ballCount = VolleySize(AttackType::Wizard_MagicBall, chainCount);
    const float delay = 0.08f;
    const float ringRadius = 0.25f;
    std::vector<Ref<GameObject>> targets = VolleyTargets(ballCount);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    Ref<GameObject> primary = targets[0];
    const Vec3 fwd = LaunchDirection(primary);
    const Vec3 right = RightOf(fwd);
    for (int i = 0; i < ballCount; ++i) {
        // The balls are spread evenly over a circle: with four of them, they appear to the right,
        // ahead, to the left and behind, each 0.25 from the centre.
        float angle = static_cast<float>(i) / static_cast<float>(ballCount) * 2.f * kPi;
        Vec3 offset = Norm(right * engine::Cos(angle) + fwd * engine::Sin(angle));
        Vec3 spawn = gameObject().position() + offset * ringRadius;
        Bullet* ball = CloneAt(spawn);
        ball->attackType = AttackType::Wizard_MagicBall;
        ball->_damage = _damage;
        ball->_speed = _speed * 0.9f;
        const GameObject* p = primary.get();
        // Every ball first faces the primary target and then steers to its own, so the volley fans
        // out in flight. The primary is looked up for each ball because it can disappear between
        // two releases.
        ball->_direction = p ? Norm(p->position() - spawn) : fwd;
        ball->FaceDirection();
        SetChildActive(ball->gameObject(), "trail_vfx", true);
        if (GameObject* body = ball->gameObject().FindChild("Bullet"))
            engine::Tweens::Of(*this)
                .RotateZBy(*body, 360.f, 0.8f)
                .SetEase(engine::Ease::Linear)
                .Repeat(engine::Tween::Forever);
        // The flight is started, not awaited, so the balls are in the air together while this loop
        // releases the next one 0.08 seconds later. The target list must hold an entry for each
        // ball.
        engine::StartRoutine(ball->MagicBallFlyRoutine(targets[static_cast<size_t>(i)]));
        co_await WaitSeconds(delay);
    }
    DestroySelf();
}

Routine Bullet::MagicBallFlyRoutine(Ref<GameObject> target) {
    const float lifeMax = 3.5f;
    const float accel = 2.5f;
    const float steerDeg = 240.f;
    const float hitRadius = 0.22f;
    // The speed limits come from _speed but have floors, so a slow ball still moves. At _speed 5
    // the ball starts at 3 and may reach 7, which takes 1.6 seconds at 2.5 per second; at _speed 1
    // it starts at 1.5 and may reach 4.
    const float maxSpeed = std::max(_speed * 1.4f, 4.f);
    Vec3 vel = _direction * std::max(_speed * 0.6f, 1.5f);
    float t = 0;
    auto stopSpin = [this] {
        if (GameObject* body = gameObject().FindChild("Bullet")) engine::Tweens::Of(*this).Cancel(*body);
    };
    do {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        RetargetWhenNeeded(target);
        const GameObject* tg = target.get();
        // With no target left the ball flies straight on, still speeding up, until one is found or
        // its lifetime of 3.5 seconds runs out.
        Vec3 wanted = tg ? Norm(tg->position() - self.position()) : Norm(vel);
        // The turn is limited to 240 degrees a second, so a full reversal takes 0.75 seconds. The
        // new velocity is built from this direction and the old length, so turning costs no speed.
        Vec3 dir = Norm(TurnToward(Norm(vel), wanted, steerDeg * dt));
        float speed = std::min(maxSpeed, vel.Length() + accel * dt);
        vel = dir * speed;
        self.SetPosition(self.position() + vel * dt);
        if (vel.SqrLength() > 0.0001f) Face(vel);
        if (tg && Reached(*tg, hitRadius)) {
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
            SetChildActive(self, "hit", true);
            // The ball stays where it hit for this moment, since only the loop moves it, and the
            // hit effect has time to be seen before the object goes.
            co_await WaitSeconds(0.1f);
            stopSpin();
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
    } while (t < lifeMax);
    stopSpin();
    DestroySelf();
}

// Wizard stone and fire bomb: the lobbed volley -----------------------------------------------------------------

// Wizard: wizard stone ---------------------------------------------------------------------------------------

Routine Bullet::WizardStoneRoutine() {
    // The whole volley is thrown in one go. The co_return is what makes this function a coroutine,
    // as its Routine result needs.
    ThrowLobbedVolley(AttackType::Wizard_WizStone);
    co_return;
}

// Wizard: wind push --------------------------------------------------------------------------------------------

Routine Bullet::WindPushRoutine() {
    // The enemy is held as a Ref because it may die during the push, while its start and goal stay
    // fixed.
    struct Pushed {
        Ref<GameObject> object;
        Vec3 startPos;
        float targetY;
    };
    std::vector<EnemyBehaviour*> enemies = LiveEnemies();
    if (enemies.empty()) {
        DestroySelf();
        co_return;
    }
    std::vector<Pushed> recorded;
    recorded.reserve(enemies.size());
    for (EnemyBehaviour* e : enemies) {
        GameObject* obj = e->enemyObject.get();
        if (!Usable(obj)) continue;
        Vec3 start = obj->position();
        recorded.push_back({obj, start, start.y + pushDistance});
    }
    // The gust also stings the enemies nearest the deck (its level raises the sting).
    if (_damage > 0) {
        // The Refs are collected before any damage is dealt, so an enemy that disappears while
        // another is struck reads as null and is passed over.
        std::vector<Ref<EnemyBehaviour>> struck;
        for (EnemyBehaviour* e : EnemiesByDistance(gameObject().position(), kWindStings)) struck.emplace_back(e);
        for (const Ref<EnemyBehaviour>& e : struck)
            if (EnemyBehaviour* enemy = e.get()) enemy->ApplyDamage(_damage);
    }
    // The floor keeps the division below valid when pushSeconds is zero or negative.
    const float duration = std::max(pushSeconds, 0.01f);
    float t = 0;
    do {
        t += runtime().time().deltaTime / duration;
        float w = engine::SmoothStep01(t);
        // Each position is worked out from the recorded start, not added to the current one, so
        // frame length does not change the distance and x and z stay as recorded. With a start y
        // of 3 and a pushDistance of 2, the enemy is at 4 when w is 0.5 and ends at 5.
        for (const Pushed& r : recorded)
            if (GameObject* obj = r.object.get(); Usable(obj))
                obj->SetPosition({r.startPos.x, r.startPos.y + (r.targetY - r.startPos.y) * w, r.startPos.z});
        co_await NextFrame();
    } while (t < 1.f);
    DestroySelf();
}

// Wizard's power: the freeze ----------------------------------------------------------------------------------

Routine Bullet::FreezeRoutine() {
    // Every enemy on the field at this moment freezes and takes the frost's damage.
    std::vector<Ref<EnemyBehaviour>> struck;
    for (EnemyBehaviour* e : LiveEnemies()) struck.emplace_back(e);
    for (const Ref<EnemyBehaviour>& ref : struck)
        if (EnemyBehaviour* e = ref.get()) {
            // The whole effect on the enemies happens here, before the first wait; the animation
            // that follows changes only the picture. With _damage at 0 the enemies are frozen and
            // nothing more.
            e->Freeze(_effectSeconds);
            if (_damage > 0) e->ApplyDamage(_damage);
        }
    // The frost washes over the field from its middle: its picture grows and fades.
    gameObject().SetPosition({0, 0.5f, gameObject().position().z});
    gameObject().SetRotation(0);
    const Vec3 scale = gameObject().localScale();
    const float duration = 0.6f;
    float t = 0;
    do {
        t += runtime().time().deltaTime / duration;
        // The clamp stops the last frame from overshooting. The scale factor runs from 0.4 to 2.6
        // and the alpha from 1 to 0; halfway they are 1.5 and 0.75, so most of the fading comes
        // late.
        const float w = std::clamp(t, 0.f, 1.f);
        gameObject().SetLocalScale(scale * (0.4f + 2.2f * w));
        if (GameObject* body = gameObject().FindChild("Bullet"))
            if (auto* sr = body->GetComponent<engine::SpriteRenderer>()) sr->SetAlpha(1.f - w * w);
        co_await NextFrame();
    } while (t < 1.f);
    DestroySelf();
}

// Inventor: piercing cogs --------------------------------------------------------------------------------------

}  // namespace game
