// SPDX-License-Identifier: MIT
#pragma once
// The fortress's hit feedback: while enemy units touch it the wall flickers and pulses and its hit effects blink.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class RockBedManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::SpriteRenderer> spriteRenderer;  // the sprite that flickers
    engine::Color colorA{1, 1, 1, 1};
    engine::Color colorB{219 / 255.f, 219 / 255.f, 219 / 255.f, 1};
    float scaleAmplitude = 0.08f;                         // the pulse goes to rest x (1 +- this)
    engine::Vec2 delayRange{0.08f, 0.25f};                // seconds held at each flicker target
    float lerpTime = 0.12f;                               // seconds of each colour and scale blend
    bool useUnscaledTime = false;                         // count every flicker and blink time in real time
    std::string enemyTag = "Enemy";                       // tag of the colliders that count as attackers
    std::vector<engine::Ref<engine::GameObject>> hitVfx;  // hit-effect objects that blink
    bool autoFindVfx = true;                              // fill an empty hitVfx from descendants named "hit_vfx..."
    float vfxBlinkPeriod = 0.5f;                          // seconds each blink state lasts, at least 0.05

    /// Attacker contacts in progress.
    int Hits() const { return _hits; }
    /// True while the flicker routine runs.
    bool IsFlickering() const;
    /// True while the blink routine runs.
    bool IsBlinking() const;

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

private:
    void Enter(engine::Component* c);
    void Exit(engine::Component* c);
    void StopAllEffects();
    void SetVfxActive(bool on);
    engine::Routine FlickerLoop();
    engine::Routine VfxBlinkLoop();
    float FrameTime() const;

    engine::Color _origColor{1, 1, 1, 1};
    engine::Vec3 _origScale{1, 1, 1};
    int _hits = 0;
    engine::RoutineHandle _flickerCo;
    engine::RoutineHandle _vfxBlinkCo;
};

}  // namespace game
