#include "Scripts/EnemySO.h"

#include "engine/core/FieldTraits.h"

namespace game {

void EnemySO::Describe(engine::FieldTable& t) {
    t.Add("health", &EnemySO::health);
    t.Add("attack", &EnemySO::attack);
    t.Add("moveSpeed", &EnemySO::moveSpeed);
    t.Add("rewardedGold", &EnemySO::rewardedGold);
    t.Add("template", &EnemySO::enemyTemplate);
}

}  // namespace game
