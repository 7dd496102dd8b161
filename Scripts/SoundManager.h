#pragma once
// Plays the game's one-shot sound effects by kind.
#include "engine/core/Component.h"

namespace game {

/// The kinds of sound effects; the numbers are fixed.
enum class SoundType {
    Card = 0,
    Fire = 1,
    Shoot = 2,
    Heal = 3,
    Win = 4,
    Reward = 5,
    Click = 6,
    Upgrade = 7,
    NewCard = 8,
    StartBattle = 9,
    EnemyKill = 10,
    EnemyDamage = 11,
};

class SoundManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);
};

}  // namespace game
