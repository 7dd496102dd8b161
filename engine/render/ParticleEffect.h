// SPDX-License-Identifier: MIT
#pragma once
// A simple particle burst: a number of sprites flying out from the object and fading over their lifetime.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace engine {

class ParticleEffect : public Component {
public:
    static void Describe(FieldTable& t);

    float duration = 1.0f;   // seconds the effect plays (read by game code for its timing)
    bool playOnAwake = true; // plays whenever the object is switched on
    bool looping = false;
    int burstCount = 12;
    float startSpeed = 2.0f;     // world units per second
    float startLifetime = 0.5f;  // seconds
    float startSize = 0.15f;     // world units
    float endSizeFactor = 0.3f;  // size at the end of a particle's life, as a factor of startSize
    float gravity = 0.f;         // world units per second squared, downwards
    Color startColor;
    Color endColor = Color(1, 1, 1, 0);
    Asset<Sprite> sprite;
    int sortingOrder = 20;

    struct Particle {
        Vec3 position;
        Vec2 velocity;
        float age = 0, life = 1, spin = 0, rotation = 0;
    };

    void OnEnable() override;
    void Update() override;
    /// Starts a burst (again).
    void Play();
    /// Stops emitting and removes the particles.
    void Stop();
    bool IsPlaying() const { return _playing; }
    /// The configured duration, seconds.
    float Duration() const { return duration; }
    const std::vector<Particle>& Particles() const { return _particles; }

private:
    void Burst();
    bool _playing = false;
    float _time = 0;
    std::vector<Particle> _particles;
};

}  // namespace engine
