// SPDX-License-Identifier: MIT
#pragma once
// An enemy kind: the numbers a new unit starts with and the template it is made from.
#include "engine/core/Fields.h"
#include "engine/core/Assets.h"

namespace game {

class EnemySO {
public:
    static void Describe(engine::FieldTable& t);

    int health = 100;         // hit points of a new unit
    int attack = 10;          // fortress damage of one strike
    float moveSpeed = 1.0f;   // world units per scaled second
    int rewardedGold = 0;     // gold when a unit of this kind is destroyed
    engine::TemplateRef enemyTemplate;  // authored as "template"

    /// A kind needs a template that carries an EnemyBehaviour.
    /// The most health a kind may have, and the most a kind with attack 0 may have.
    static constexpr int kMaxHealth = 10000000;
    static constexpr int kMaxHarmlessHealth = 10000;
    void Check(engine::ReadContext& ctx) const;
};

}  // namespace game
