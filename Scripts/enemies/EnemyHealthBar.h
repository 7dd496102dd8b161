// SPDX-License-Identifier: MIT
#pragma once
// The health bar over a boss: a fill that shrinks toward its left end as the unit loses health, hidden once the
// unit is dying.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class EnemyBehaviour;

class EnemyHealthBar : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<EnemyBehaviour> unit;   // whose health the bar shows
    engine::Ref<engine::GameObject> fill;  // the part that shrinks (drawn centred on its pivot)
    float fullWidth = 1.0f;             // world units of the fill at full health

    void Start() override;
    void LateUpdate() override;

    /// The share of the starting health shown now, 0 to 1.
    float Shown() const { return _shown; }

private:
    int _maxHealth = 1;  // the unit's health when the bar started: the level run has set it by then
    float _fillRestX = 0;
    float _fillRestScaleX = 1;
    float _shown = 1;
};

}  // namespace game
