// SPDX-License-Identifier: MIT
#pragma once
// What the game adds to the state hash of a run: the battle's counters and each enemy's health.
namespace engine {
class Scene;
class StateHasher;
}  // namespace engine

namespace game {

struct BattleState {
    /// The battle's kills, wave, fortress health and end flags (when the scene has a battle), then the health of
    /// every enemy unit in creation order, inactive ones too.
    static void AddToHash(const engine::Scene& scene, engine::StateHasher& hasher);
};

}  // namespace game
