// SPDX-License-Identifier: MIT
#include "Scripts/attacks/BeeBullet.h"

#include <algorithm>
#include <cmath>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"

namespace game {

using engine::Vec3;

// Flies one bee from launch to sting. Initialize gives it heading, damage, speed and target;
// Update then ages it, bends the heading toward the target and moves it with a sideways swing,
// until it touches an enemy, outlives its time or loses its target. The bee never picks a new
// target.
void BeeBullet::Describe(engine::FieldTable& t) {
    t.Add("_zigzagAmplitude", &BeeBullet::_zigzagAmplitude);
    t.Add("_zigzagFrequency", &BeeBullet::_zigzagFrequency);
    t.Add("_lifeTime", &BeeBullet::_lifeTime).Range(0, 60);
}

void BeeBullet::Initialize(Vec3 dir, int damage, float speed, engine::Ref<engine::GameObject> target) {
    _direction = dir.Normalized();
    _damage = damage;
    _speed = speed;
    _target = target;
    _startOffset = gameObject().position();
}

void BeeBullet::Update() {
    if (IsDestroying()) return;
    const engine::Time& time = runtime().time();
    const float dt = time.deltaTime;
    _timer += dt;
    engine::GameObject* target = _target.get();
    if (_timer > _lifeTime || !target) {
        scene().Destroy(gameObject());
        return;
    }
    engine::GameObject& self = gameObject();
    Vec3 to = (target->position() - self.position()).Normalized();
    // Closes a share of the gap to the target's direction: 40% in a frame of 0.1 s. The clamp
    // keeps a long frame from overshooting.
    _direction = (_direction + (to - _direction) * std::clamp(4.f * dt, 0.f, 1.f)).Normalized();
    Vec3 perp = Vec3{_direction.y, -_direction.x, 0}.Normalized();
    // Reads the game clock, not the bee's age, so bees of equal frequency swing together.
    float swing = _zigzagAmplitude * engine::Sin(static_cast<float>(time.time) * _zigzagFrequency);
    // Normalizing again makes the swing bend the path without adding speed.
    Vec3 move = (_direction + perp * swing).Normalized();
    self.SetPosition(self.position() + move * (_speed * dt));
    // Zero rotation stands for heading straight up, hence the 90 degrees taken off.
    self.SetRotation(engine::Atan2(move.y, move.x) * engine::kRad2Deg - 90.f);
}

void BeeBullet::OnTriggerEnter2D(engine::Collider2D& other) {
    if (IsDestroying()) return;  // one sting per bee, even when two enemies are touched in the same step
    engine::GameObject& hit = other.gameObject();
    if (!hit.CompareTag("Enemy")) return;
    if (auto* enemy = hit.GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
    scene().Destroy(gameObject());
}

}  // namespace game
