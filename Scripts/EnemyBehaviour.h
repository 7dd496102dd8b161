#pragma once
// An enemy unit's body: walks down with a springy bob, swings its sword at the fortress, takes damage, dies and
// drops coins that fly to the coin bar.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {
class Runtime;
}

namespace game {

class EnemyBehaviour : public engine::Component {
public:
    /// The class-wide event raised once per unit when it is finally removed (tag type for Runtime::ClassEvent).
    struct EnemyDestroyedEvent {
        using Event = engine::Event<EnemyBehaviour&>;
    };
    static EnemyDestroyedEvent::Event& OnEnemyDestroyed(engine::Runtime& rt);

    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> enemyObject;  // the object the wind push moves
    int health = 100;
    int attack = 10;       // fortress damage per strike
    int rewardGold = 0;    // gold awarded when the unit is destroyed
    float moveSpeed = 1.0f;  // world units per scaled second
    /// Called with `attack` at every strike; the level run sets it.
    std::function<void(int)> onFortressDamage;

    /// The one way attacks hurt a unit; ignored once the unit is dying.
    void ApplyDamage(int amount);
    bool IsDying() const { return _dying; }
    bool IsDead() const { return _dead; }

protected:
    bool _dead = false;
    bool _dying = false;
};

}  // namespace game
