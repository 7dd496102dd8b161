// SPDX-License-Identifier: MIT
#include "Scripts/battle/BattleState.h"

#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/battle/GameManager.h"
#include "engine/core/Scene.h"
#include "engine/core/StateHash.h"

namespace game {

// The order of the values is part of the hash, so two runs compare equal only if both feed them in
// this order.
void BattleState::AddToHash(const engine::Scene& scene, engine::StateHasher& h) {
    const GameManager* gm = scene.FindObjectOfType<GameManager>(true);
    h.Bool(gm != nullptr);
    if (gm) {
        // The wave the caption shows: the first whose cumulative count the kills have not reached.
        const auto& cumu = gm->cumuCounts();
        // With cumulative counts 5 and 12, 4 kills give wave 0, 5 give wave 1, and 12 give 2, the
        // size of the list.
        size_t wave = 0;
        while (wave < cumu.size() && gm->totalKills() >= cumu[wave]) ++wave;
        h.I64(gm->currentLevelIndex());
        h.I64(gm->totalKills());
        h.I64(gm->totalEnemies());
        h.U64(wave);
        h.U64(cumu.size());
        h.I64(gm->health);
        h.I64(gm->pauseDepth());
        h.Bool(gm->loseStarted());
        h.Bool(gm->winStarted());
    }
    const auto enemies = scene.FindObjectsOfType<EnemyBehaviour>(true);
    // The count goes in first, so a change in the number of enemies alters the input even before
    // their health does.
    h.U64(enemies.size());
    for (const EnemyBehaviour* e : enemies) h.I64(e->health);
}

}  // namespace game
