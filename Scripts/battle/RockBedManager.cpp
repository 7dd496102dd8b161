// SPDX-License-Identifier: MIT
#include "Scripts/battle/RockBedManager.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "Scripts/shared/BattlePause.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

using engine::Color;
using engine::Vec3;

// Shows that enemies are touching this object: while at least one collider with enemyTag is inside
// its trigger, the sprite blends between two colours and two sizes and the hit effects blink.
// Enter and Exit keep the count in _hits; the first enemy starts FlickerLoop and VfxBlinkLoop, the
// last one to leave stops them, and both loops also watch the count themselves. Awake must run
// first, as it records the colour and scale that are put back afterwards.
void RockBedManager::Describe(engine::FieldTable& t) {
    t.Add("spriteRenderer", &RockBedManager::spriteRenderer);
    t.Add("colorA", &RockBedManager::colorA);
    t.Add("colorB", &RockBedManager::colorB);
    t.Add("scaleAmplitude", &RockBedManager::scaleAmplitude);
    t.Add("delayRange", &RockBedManager::delayRange);
    t.Add("lerpTime", &RockBedManager::lerpTime);
    t.Add("useUnscaledTime", &RockBedManager::useUnscaledTime);
    t.Add("enemyTag", &RockBedManager::enemyTag);
    t.Add("hitVfx", &RockBedManager::hitVfx);
    t.Add("autoFindVfx", &RockBedManager::autoFindVfx);
    t.Add("vfxBlinkPeriod", &RockBedManager::vfxBlinkPeriod);
}

void RockBedManager::Awake() {
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponentInChildren<engine::SpriteRenderer>(true);
    engine::SpriteRenderer* sr = spriteRenderer.get();
    _origColor = sr ? sr->color : Color::White();
    _origScale = gameObject().localScale();

    // The settings are brought into range once, so the loops can use them unchecked. The order
    // matters for delayRange: x is settled first and y is raised to it, so (0.5, 0.2) becomes
    // (0.5, 0.5).
    scaleAmplitude = std::max(scaleAmplitude, 0.f);
    delayRange.x = std::max(delayRange.x, 0.f);
    delayRange.y = std::max(delayRange.y, delayRange.x);
    lerpTime = std::max(lerpTime, 0.f);
    // A period of at least 0.05 keeps VfxBlinkLoop from toggling without a real wait.
    vfxBlinkPeriod = std::max(vfxBlinkPeriod, 0.05f);

    if (autoFindVfx && hitVfx.empty()) {
        std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& go) {
            for (engine::GameObject* child : go.children()) {
                std::string lower = child->name();
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                // Finding the text at position 0 makes this a prefix test on the lowered name, so
                // "Hit_VFX_1" is taken. The walk goes on below a match, at any depth.
                if (lower.rfind("hit_vfx", 0) == 0) hitVfx.emplace_back(child);
                walk(*child);
            }
        };
        walk(gameObject());
    }
    SetVfxActive(false);
}

void RockBedManager::OnDisable() {
    StopAllEffects();
    SetVfxActive(false);
}

void RockBedManager::OnTriggerEnter2D(engine::Collider2D& other) { Enter(&other); }

void RockBedManager::OnTriggerExit2D(engine::Collider2D& other) { Exit(&other); }

void RockBedManager::Enter(engine::Component* c) {
    if (!c || !c->gameObject().CompareTag(enemyTag)) return;
    // Enemies that arrive while another is inside are only counted; restarting the loops for them
    // would make the effects jump.
    if (_hits++ != 0) return;
    engine::StopRoutine(_flickerCo);
    engine::StopRoutine(_vfxBlinkCo);
    // Without a sprite renderer there is nothing to flicker, but the hit effects still blink.
    _flickerCo = spriteRenderer ? StartRoutine(FlickerLoop()) : engine::RoutineHandle{};
    _vfxBlinkCo = StartRoutine(VfxBlinkLoop());
}

void RockBedManager::Exit(engine::Component* c) {
    if (!c || !c->gameObject().CompareTag(enemyTag)) return;
    // The effects go on until the last enemy has left. An exit with no matching entry would take
    // the count below 0, so it is set back to 0.
    if (--_hits > 0) return;
    _hits = 0;
    StopAllEffects();
    SetVfxActive(false);
}

void RockBedManager::StopAllEffects() {
    engine::StopRoutine(_flickerCo);
    engine::StopRoutine(_vfxBlinkCo);
    _flickerCo = {};
    _vfxBlinkCo = {};
    // A loop stopped in the middle of a blend does not reach its own restoring lines, so colour
    // and scale are put back here. FlickerLoop needs the renderer to run, so without one the scale
    // was not changed.
    if (auto* sr = spriteRenderer.get()) {
        sr->color = _origColor;
        gameObject().SetLocalScale(_origScale);
    }
}

void RockBedManager::SetVfxActive(bool on) {
    for (auto& ref : hitVfx)
        if (engine::GameObject* go = ref.get()) go->SetActive(on);
}

bool RockBedManager::IsFlickering() const { return engine::IsRunning(_flickerCo); }

bool RockBedManager::IsBlinking() const { return engine::IsRunning(_vfxBlinkCo); }

// The time FlickerLoop adds up each frame. While the pause board holds it is 0 on the unscaled
// clock, so the loop goes on yielding frames but its blend and hold stand still.
float RockBedManager::FrameTime() const {
    const engine::Time& time = runtime().time();
    if (!useUnscaledTime) return time.deltaTime;
    // The pause board holds the fortress's feedback with the rest of the battle.
    return BattlePause::BoardHolds(scene()) ? 0.f : time.unscaledDeltaTime;
}

engine::Routine RockBedManager::FlickerLoop() {
    bool toB = true, big = true;
    while (_hits > 0 && spriteRenderer) {
        bool waited = false;
        Color targetColor = toB ? colorB : colorA;
        // Reckoned from the original scale, not the present one, so the size cannot drift: an
        // amplitude of 0.1 swings between 1.1 and 0.9 times it.
        Vec3 targetScale = _origScale * (big ? 1 + scaleAmplitude : 1 - scaleAmplitude);
        Color startColor = spriteRenderer->color;
        Vec3 startScale = gameObject().localScale();
        float t = 0;
        // A lerpTime of 0 skips this loop, so the division by it is not reached. The count is
        // tested too, which ends a blend as soon as the last enemy is gone.
        while (t < lerpTime && _hits > 0) {
            t += FrameTime();
            float k = std::clamp(t / lerpTime, 0.f, 1.f);
            if (auto* sr = spriteRenderer.get()) sr->color = Color::Lerp(startColor, targetColor, k);
            gameObject().SetLocalScale(Vec3::Lerp(startScale, targetScale, k));
            co_await engine::NextFrame();
            waited = true;
        }
        // The random hold makes the flicker uneven. It draws from cosmeticRandom, apart from the
        // random() that shuffles the spawn points, so it does not disturb that sequence.
        float hold = runtime().cosmeticRandom().Range(delayRange.x, delayRange.y);
        float w = 0;
        while (w < hold && _hits > 0) {
            w += FrameTime();
            co_await engine::NextFrame();
            waited = true;
        }
        toB = !toB;
        big = !big;
        // With no blend and no hold the loop would never yield: give each toggle its own frame.
        if (!waited) co_await engine::NextFrame();
    }
    if (auto* sr = spriteRenderer.get()) {
        sr->color = _origColor;
        gameObject().SetLocalScale(_origScale);
    }
}

engine::Routine RockBedManager::VfxBlinkLoop() {
    bool on = true;
    while (_hits > 0) {
        SetVfxActive(on);
        on = !on;
        if (useUnscaledTime)
            co_await BattlePause::WaitRealSecondsOfPlay(*this, vfxBlinkPeriod);
        else
            co_await engine::WaitSeconds(vfxBlinkPeriod);
    }
    // The count may reach 0 during a lit period, so the effects are switched off on the way out.
    SetVfxActive(false);
}

}  // namespace game
