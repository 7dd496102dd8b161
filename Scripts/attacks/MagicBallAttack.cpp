// SPDX-License-Identifier: MIT
// The Wizard's magic balls: a ring of balls released one after another, each homing in on its own target.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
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

namespace {

// Flies one ball with a velocity that is turned and sped up a little each frame. It starts from
// the speed and direction set on the Bullet, so both must be in place before this routine begins.
// A hit or the end of its life stops the spin and destroys the ball.
Routine MagicBallFly(Bullet& self, Ref<GameObject> target) {
    const float lifeMax = 3.5f;
    const float accel = 2.5f;
    const float steerDeg = 240.f;
    const float hitRadius = 0.22f;
    // A speed of 5 starts the ball at 3 and tops out at 7. A speed of 2 falls under both floors
    // and gives 1.5 and 4.
    const float maxSpeed = std::max(self.speed() * 1.4f, 4.f);
    Vec3 vel = self.direction() * std::max(self.speed() * 0.6f, 1.5f);
    float t = 0;
    // The volley started the spin and its id is not known here, so the tween is cancelled through
    // the object it turns.
    auto stopSpin = [&self] {
        if (GameObject* body = self.gameObject().FindChild("Bullet")) engine::Tweens::Of(self).Cancel(*body);
    };
    do {
        const float dt = self.runtime().time().deltaTime;
        GameObject& obj = self.gameObject();
        self.RetargetWhenNeeded(target);
        const GameObject* tg = target.get();
        // With no target the ball wants its present heading, so it flies straight on.
        Vec3 wanted = tg ? Norm(tg->position() - obj.position()) : Norm(vel);
        // The turn is limited to 240 degrees a second, which is 4 degrees in a frame of 1/60 s.
        // This makes the ball curve towards its target.
        Vec3 dir = Norm(TurnToward(Norm(vel), wanted, steerDeg * dt));
        float speed = std::min(maxSpeed, vel.Length() + accel * dt);
        vel = dir * speed;
        obj.SetPosition(obj.position() + vel * dt);
        if (vel.SqrLength() > 0.0001f) self.Face(vel);
        if (tg && self.Reached(*tg, hitRadius)) {
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(self.damage());
            SetChildActive(obj, "hit", true);
            co_await WaitSeconds(0.1f);
            stopSpin();
            self.DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
    } while (t < lifeMax);
    stopSpin();
    self.DestroySelf();
}

// Releases the balls one at a time, 0.08 s apart, so this object must live until the last is out:
// each round reads its position and speed again.
Routine MagicBallVolley(Bullet& self) {
    const int ballCount = Bullet::VolleySize(self.attackType, self.chainCount);
    const float delay = 0.08f;
    const float ringRadius = 0.25f;
    std::vector<Ref<GameObject>> targets = self.VolleyTargets(ballCount);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    Ref<GameObject> primary = targets[0];
    const Vec3 fwd = self.LaunchDirection(primary);
    const Vec3 right = RightOf(fwd);
    for (int i = 0; i < ballCount; ++i) {
        // The angles share out a full circle. With 4 balls they start to the right, ahead, to the
        // left and behind.
        float angle = static_cast<float>(i) / static_cast<float>(ballCount) * 2.f * kPi;
        Vec3 offset = Norm(right * engine::Cos(angle) + fwd * engine::Sin(angle));
        Vec3 spawn = self.gameObject().position() + offset * ringRadius;
        Bullet* ball = self.ShotAt(spawn);
        ball->SetSpeed(self.speed() * 0.9f);
        // The first target may have gone during the wait between balls, so it is looked up each
        // round, with the launch direction as the fallback. Every ball first heads for it and then
        // steers to its own target.
        const GameObject* p = primary.get();
        ball->SetDirection(p ? Norm(p->position() - spawn) : fwd);
        ball->FaceDirection();
        SetChildActive(ball->gameObject(), "trail_vfx", true);
        if (GameObject* body = ball->gameObject().FindChild("Bullet"))
            engine::Tweens::Of(self)
                .RotateZBy(*body, 360.f, 0.8f)
                .SetEase(engine::Ease::Linear)
                .Repeat(engine::Tween::Forever);
        engine::StartRoutine(MagicBallFly(*ball, targets[static_cast<size_t>(i)]));
        co_await WaitSeconds(delay);
    }
    self.DestroySelf();
}

}  // namespace

// The volley size is c + 2 held to 3 to 8: c = 1 gives 3, c = 4 gives 6, c = 10 gives 8.
void RegisterMagicBallAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Wizard_MagicBall",
        .type = AttackType::Wizard_MagicBall,
        .volley = MagicBallVolley,
        .flight = MagicBallFly,
        .steers = true,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 2), 3, 8); },
        .noun = "magic ball",
        .nouns = "magic balls",
    });
}

}  // namespace game
