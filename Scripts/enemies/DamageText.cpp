// SPDX-License-Identifier: MIT
#include "Scripts/enemies/DamageText.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldText.h"

namespace game {

// Moves a damage number upward, fades its label and destroys the object when its lifetime ends.
// Awake finds the label and stores its authored alphas, which Update scales each frame. SetLane
// measures the label's current text, so Initialize should come first.
void DamageText::Describe(engine::FieldTable& t) {
    t.Add("floatSpeed", &DamageText::floatSpeed);
    t.Add("lifetime", &DamageText::lifetime).Range(0, 60);
    t.Add("fadeTime", &DamageText::fadeTime).Range(0, 60);
    t.Add("laneStep", &DamageText::laneStep);
    t.Add("laneDrop", &DamageText::laneDrop);
}

void DamageText::Awake() {
    _label = gameObject().GetComponentInChildren<engine::WorldText>(true);
    if (auto* label = _label.get()) {
        _baseAlpha = label->color.a;
        _baseOutlineAlpha = label->outlineColor.a;
    }
}

void DamageText::Initialize(const std::string& message) {
    if (auto* label = _label.get()) label->text = message;
}

void DamageText::SetLane(int lane) {
    // The second modulo keeps negative lanes in range: 7 becomes 2, and -1 becomes 4.
    _lane = ((lane % kLanes) + kLanes) % kLanes;
    engine::WorldText* label = _label.get();
    // A label on this very object stays put, since moving it would move the number itself; the
    // lane is still recorded.
    if (!label || &label->gameObject() == &gameObject()) return;
    int out = (_lane + 1) / 2;              // 0, 1, 1, 2, 2
    float side = _lane % 2 == 1 ? 1.f : -1.f;  // odd lanes to the right
    float x = side * out * laneStep;
    // Near a screen edge the whole fan moves inward, so every lane stays readable and the lanes stay apart.
    if (engine::Camera* cam = engine::MainCamera(scene())) {
        // Half the fan's width: the outermost lane's offset plus an allowance for text and
        // outline.
        float reach = (kLanes / 2) * laneStep + 0.3f * label->fontSize * label->text.size() + label->outlineWidth;
        float fromCentre = gameObject().position().x - cam->gameObject().position().x;
        float room = cam->HalfWidth() - reach;
        // With room 5 and the number 6 right of centre, every lane shifts left by 1; a fan too
        // wide for the view isn't shifted.
        if (room >= 0) x -= fromCentre - std::clamp(fromCentre, -room, room);
    }
    label->gameObject().SetLocalPosition(engine::Vec3(x, -out * laneDrop, 0));
}

void DamageText::Update() {
    float dt = runtime().time().deltaTime;
    engine::GameObject& go = gameObject();
    go.SetPosition(go.position() + engine::Vec3(0, floatSpeed * dt, 0));
    _timer += dt;
    if (auto* label = _label.get(); label && fadeTime > 0) {
        float left = lifetime - _timer;
        // With lifetime 1 and fadeTime 0.4, k is 1 until 0.6 seconds, then 0.5 at 0.8.
        float k = std::clamp(left / fadeTime, 0.f, 1.f);
        label->color.a = _baseAlpha * k;
        label->outlineColor.a = _baseOutlineAlpha * k;
    }
    if (_timer >= lifetime && !go.IsDestroying()) scene().Destroy(go);
}

}  // namespace game
