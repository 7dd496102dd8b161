#include "Scripts/EnemySO.h"

#include "Scripts/EnemyBehaviour.h"
#include "engine/core/FieldTraits.h"

namespace game {

void EnemySO::Describe(engine::FieldTable& t) {
    // Bosses have large health: no upper bound on it. Faster than 20 units a second crosses the field in a frame.
    t.Add("health", &EnemySO::health).Above(0);
    t.Add("attack", &EnemySO::attack).AtLeast(0);
    t.Add("moveSpeed", &EnemySO::moveSpeed).Above(0).AtMost(20);
    t.Add("rewardedGold", &EnemySO::rewardedGold).AtLeast(0);
    t.Add("template", &EnemySO::enemyTemplate);
}

void EnemySO::Check(engine::ReadContext& ctx) const {
    if (!enemyTemplate) ctx.FailAt("template", "an enemy template \"template:...\" (a kind without one can never spawn)");
    if (!enemyTemplate.root->GetComponentInChildren<EnemyBehaviour>(true))
        ctx.FailAt("template", "a template carrying an EnemyBehaviour (\"" + enemyTemplate.path + "\" has none)");
}

}  // namespace game
