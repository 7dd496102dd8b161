// SPDX-License-Identifier: MIT
#include "Scripts/enemies/EnemyHealthBar.h"

#include <algorithm>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/FieldTraits.h"

namespace game {

// Scales and shifts the fill so that its left edge stays put as health drops. Start records the
// full health and the fill's rest pose, and LateUpdate works from those recorded values, so
// rounding does not build up from frame to frame.
void EnemyHealthBar::Describe(engine::FieldTable& t) {
    t.Add("unit", &EnemyHealthBar::unit);
    t.Add("fill", &EnemyHealthBar::fill);
    t.Add("fullWidth", &EnemyHealthBar::fullWidth);
}

void EnemyHealthBar::Start() {
    if (EnemyBehaviour* eb = unit.get()) _maxHealth = std::max(1, eb->health);
    if (engine::GameObject* f = fill.get()) {
        _fillRestX = f->localPosition().x;
        _fillRestScaleX = f->localScale().x;
    }
}

void EnemyHealthBar::LateUpdate() {
    EnemyBehaviour* eb = unit.get();
    if (!eb || eb->IsDying()) {
        gameObject().SetActive(false);
        return;
    }
    const float shown = std::clamp(static_cast<float>(eb->health) / static_cast<float>(_maxHealth), 0.f, 1.f);
    if (shown == _shown) return;
    _shown = shown;
    if (engine::GameObject* f = fill.get()) {
        engine::Vec3 s = f->localScale();
        engine::Vec3 p = f->localPosition();
        f->SetLocalScale({_fillRestScaleX * shown, s.y, s.z});
        // The fill is drawn centred, so scaling alone would pull in both ends. With fullWidth 2
        // and a quarter of the health left, the centre moves left by 0.75 * 2 / 2 = 0.75.
        f->SetLocalPosition({_fillRestX - (1 - shown) * fullWidth / 2, p.y, p.z});
    }
}

}  // namespace game
