// SPDX-License-Identifier: MIT
#include "engine/render/ParticleEffect.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace engine {

// Simulates bursts of particles: Play drops the old ones and spawns a burst, then Update ages,
// moves and removes them until the effect ends. Particles hold world positions, so they do not
// follow the object once they have left it.
void ParticleEffect::Describe(FieldTable& t) {
    t.Add("duration", &ParticleEffect::duration);
    t.Add("playOnAwake", &ParticleEffect::playOnAwake);
    t.Add("looping", &ParticleEffect::looping);
    t.Add("burstCount", &ParticleEffect::burstCount);
    t.Add("startSpeed", &ParticleEffect::startSpeed);
    t.Add("startLifetime", &ParticleEffect::startLifetime);
    t.Add("startSize", &ParticleEffect::startSize);
    t.Add("endSizeFactor", &ParticleEffect::endSizeFactor);
    t.Add("gravity", &ParticleEffect::gravity);
    t.Add("startColor", &ParticleEffect::startColor);
    t.Add("endColor", &ParticleEffect::endColor);
    t.Add("sprite", &ParticleEffect::sprite);
    t.Add("sortingOrder", &ParticleEffect::sortingOrder);
}

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleEffect::Play() {
    _playing = true;
    _time = 0;
    _particles.clear();
    Burst();
}

void ParticleEffect::Stop() {
    _playing = false;
    _particles.clear();
}

// Appends to the particles still alive, so bursts of a looping effect can overlap. A negative
// burstCount spawns none.
void ParticleEffect::Burst() {
    // Looks only: the cosmetic stream, so effects never change a seeded battle.
    Random& rng = runtime().cosmeticRandom();
    Vec3 origin = gameObject().position();
    for (int i = 0; i < std::max(0, burstCount); ++i) {
        Particle p;
        p.position = origin;
        Vec2 dir = rng.InsideUnitCircle();
        // A point nearer the centre than 0.01 gives no dependable direction to normalise, so that
        // particle goes straight up.
        if (dir.SqrLength() < 1e-4f) dir = {0, 1};
        p.velocity = dir.Normalized() * (startSpeed * rng.Range(0.5f, 1.f));
        // Kept above zero because the renderer divides age by life.
        p.life = std::max(0.01f, startLifetime * rng.Range(0.7f, 1.f));
        p.spin = rng.Range(-360.f, 360.f);
        _particles.push_back(p);
    }
}

void ParticleEffect::Update() {
    if (!_playing) return;
    float dt = runtime().time().deltaTime;
    _time += dt;
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
    // A one-shot effect stays playing past its duration until the last particle dies: with
    // duration 1 and startLifetime 2 that can take about 2 seconds.
    if (_time >= duration) {
        if (looping) {
            _time = 0;
            Burst();
        } else if (_particles.empty()) {
            _playing = false;
        }
    }
}

}  // namespace engine
