// SPDX-License-Identifier: MIT
#include "Scripts/enemies/EnemySO.h"

#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/FieldTraits.h"

namespace game {

void EnemySO::Describe(engine::FieldTable& t) {
    // Bosses have large health: no upper bound on it. Faster than 20 units a second crosses the field in a frame.
    // Bosses have large health, but one that no deck could ever wear down is a battle without end.
    t.Add("health", &EnemySO::health).Above(0).AtMost(kMaxHealth);
    t.Add("attack", &EnemySO::attack).AtLeast(0);
    t.Add("moveSpeed", &EnemySO::moveSpeed).Above(0).AtMost(20);
    t.Add("rewardedGold", &EnemySO::rewardedGold).AtLeast(0);
    t.Add("template", &EnemySO::enemyTemplate);
}

void EnemySO::Check(engine::ReadContext& ctx) const {
    // A unit that cannot hurt the fortress stands at the wall until the decks wear it down: with health past what
    // they do in a battle, the wave never ends.
    if (attack == 0 && health > kMaxHarmlessHealth)
        ctx.FailAt("health", "at most " + std::to_string(kMaxHarmlessHealth) +
                                 " for a kind with attack 0 (it cannot hurt the fortress, and with health " +
                                 std::to_string(health) + " it could not be beaten in a battle either)");
    if (!enemyTemplate) ctx.FailAt("template", "an enemy template \"template:...\" (a kind without one can never spawn)");
    if (!enemyTemplate.root->GetComponentInChildren<EnemyBehaviour>(true))
        ctx.FailAt("template", "a template carrying an EnemyBehaviour (\"" + enemyTemplate.path + "\" has none)");
}

}  // namespace game
