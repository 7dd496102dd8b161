// SPDX-License-Identifier: MIT
#pragma once
// The player's pause as every part of a battle sees it: the battle's controller opens and closes the pause board,
// and the units and attacks that run on the real clock ask here whether it holds them, so none of them needs the
// controller itself.
#include "engine/routine/Routine.h"

namespace engine {
class Component;
class Scene;
}  // namespace engine

namespace game {

class BattlePause {
public:
    /// The battle controller of this scene shows (true) or has closed (false) its pause board. Closing a board the
    /// scene does not hold changes nothing.
    static void SetBoardOpen(engine::Scene& scene, bool open);
    /// True while the pause board of this scene's battle shows: nothing of the battle moves on, the real-time parts
    /// included (a dying unit's wait for its coins, the volleys that spawn on the real clock). False in a scene
    /// without a battle.
    static bool BoardHolds(const engine::Scene& scene);
    /// A wait of real seconds for a part of the battle: the time the pause board shows does not count.
    static engine::Wait WaitRealSecondsOfPlay(engine::Component& owner, float seconds);
};

}  // namespace game
