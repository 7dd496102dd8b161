// SPDX-License-Identifier: MIT
// The Samurai's arrow rain: arrows loosed in a quick line at the nearest enemies; an arrow strikes the first enemy
// on its path, its target or not.
#include <algorithm>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

using engine::GameObject;
using engine::LeftOf;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::TurnToward;
using engine::Vec3;
using engine::WaitSeconds;

namespace {

// Steers one arrow frame by frame until it hits an enemy, HoldTarget fails or 2 seconds have
// passed.
Routine ArrowRainArrow(Bullet& self, Ref<GameObject> target) {
    self.gameObject().SetLocalScale(self.gameObject().localScale() * 0.85f);
    // target is dereferenced only after HoldTarget has returned true, here and again in each
    // frame.
    if (!self.HoldTarget(target)) co_return;
    Vec3 forward = Norm(target->position() - self.gameObject().position());
    // An arrow starting on top of its target has no direction to normalise, so it points up.
    if (forward.SqrLength() < 0.000001f) forward = {0, 1, 0};
    self.SetDirection(forward);
    self.FaceDirection();
    float curSpeed = 5.f;
    float t = 0;
    Vec3 prevPos = self.gameObject().position();
    std::vector<engine::SpatialIndex::Found> near;
    while (true) {
        if (t >= 2.f) {
            self.DestroySelf();
            co_return;
        }
        if (!self.HoldTarget(target)) co_return;
        const float dt = self.runtime().time().deltaTime;
        GameObject& obj = self.gameObject();
        const Vec3 pos = obj.position();
        Vec3 wanted = Norm(target->position() - pos);
        // Limiting the turn by dt makes the arrow curve towards a moving target instead of
        // snapping to it.
        forward = Norm(TurnToward(forward, wanted, 540.f * dt));
        // A sideways speed, not an offset: at most 0.1 beside a forward speed of 5 to 8.
        float wob = 0.1f * engine::Sin(7.f * t);
        // Climbs from 5 to the cap of 8 in about a sixth of a second.
        curSpeed = std::min(curSpeed + 18.f * dt, 8.f);
        Vec3 next = pos + (forward * curSpeed + LeftOf(forward) * wob) * dt;
        obj.SetPosition(next);
        Vec3 move = next - pos;
        // A frame with almost no movement, such as one with dt 0, gives no usable heading.
        if (move.SqrLength() > 0.00000001f) self.Face(move);
        // Searches along the whole step, so an enemy between two frame positions is not skipped;
        // SweptHit then confirms each candidate.
        self.EnemiesNearSegment(prevPos, next, 0.28f, near);
        for (const auto& f : near) {
            auto* e = static_cast<EnemyBehaviour*>(f.component);
            if (!Bullet::SweptHit(prevPos, next, e->gameObject().position(), 0.28f)) continue;
            e->ApplyDamage(self.damage());
            SetChildActive(obj, "hit", true);
            // Damage is already dealt; the wait only keeps the hit effect visible before the arrow
            // goes.
            co_await WaitSeconds(0.08f);
            SetChildActive(self.gameObject(), "hit", false);
            self.DestroySelf();
            co_return;
        }
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
}

Routine ArrowRainArrowDelayed(Bullet& self, Ref<GameObject> target, float delay) {
    if (delay > 0) co_await WaitSeconds(delay);
    co_await ArrowRainArrow(self, target);
}

Routine ArrowRainVolley(Bullet& self) {
    const int count = Bullet::VolleySize(self.attackType, self.chainCount);
    // One arrow for each of the nearest, repeated in order when there are fewer enemies than arrows.
    std::vector<EnemyBehaviour*> sorted =
        self.EnemiesByDistance(self.gameObject().position(), static_cast<size_t>(count));
    if (sorted.empty()) {
        self.DestroySelf();
        co_return;
    }
    const Vec3 own = self.gameObject().position();
    const Vec3 first = Norm(sorted[0]->gameObject().position() - own);
    const Vec3 d{first.x, first.y, 0};
    // Index of the last arrow. The minimum of 3 in volleySize keeps it above zero for the division
    // below.
    const int b = count - 1;
    const size_t n = sorted.size();
    for (int i = 0; i < count; ++i) {
        Ref<GameObject> target(&sorted[static_cast<size_t>(i) % n]->gameObject());
        // Spreads arrows sideways from 0.05 to 0.6, with odd ones on the other side: three arrows
        // get 0.05, -0.325 and 0.6.
        float off = 0.05f + 0.55f * std::clamp(static_cast<float>(i) / static_cast<float>(b), 0.f, 1.f);
        if (i % 2 == 1) off = -off;
        Vec3 spawn = own + Vec3{-d.y, d.x, 0} * off;
        Bullet* arrow = self.ShotAt(spawn);
        SetChildActive(arrow->gameObject(), "trail_vfx", true);
        // Every arrow is created now, but flights start 0.05 seconds apart, so the fifth leaves
        // after 0.2 seconds.
        engine::StartRoutine(ArrowRainArrowDelayed(*arrow, target, 0.05f * static_cast<float>(i)));
    }
    self.DestroySelf();
}

}  // namespace

// Volley size is chainCount plus 2, held between 3 and 8: 0 gives 3, 4 gives 6 and 10 gives 8. The
// saturating add keeps a huge count from overflowing before the clamp.
void RegisterArrowRainAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Samurai_ArrowRain",
        .type = AttackType::Samurai_ArrowRain,
        .volley = ArrowRainVolley,
        .flight = ArrowRainArrow,
        .volleySize = [](int c) { return std::clamp(engine::SaturatingAdd(c, 2), 3, 8); },
        .noun = "arrow",
        .nouns = "arrows",
    });
}

}  // namespace game
