// SPDX-License-Identifier: MIT
#pragma once
// A homing bee projectile that zig-zags toward its target and stings the first enemy it touches.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

class BeeBullet : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    /// Sets the heading (normalized), damage, speed (world units per second) and target; records the start point.
    void Initialize(engine::Vec3 dir, int damage, float speed, engine::Ref<engine::GameObject> target);

    /// Ages the bee, steers it toward its target with a shared zig-zag swing and moves it.
    void Update() override;
    /// A touch on an object tagged "Enemy" damages it once and removes the bee.
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    /// Smoothed heading (unit vector).
    engine::Vec3 direction() const { return _direction; }

    float _zigzagAmplitude = 0.5f;  // side swing of the heading
    float _zigzagFrequency = 6.f;   // radians per second
    float _lifeTime = 3.f;          // seconds

private:
    engine::Vec3 _direction{};
    int _damage = 0;
    float _speed = 0.f;  // world units per second
    engine::Ref<engine::GameObject> _target;
    float _timer = 0.f;  // seconds of age
    engine::Vec3 _startOffset{};
};

}  // namespace game
