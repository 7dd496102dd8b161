#include "Scripts/EnemyBehaviour.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace game {

EnemyBehaviour::EnemyDestroyedEvent::Event& EnemyBehaviour::OnEnemyDestroyed(engine::Runtime& rt) {
    return rt.ClassEvent<EnemyDestroyedEvent>();
}

void EnemyBehaviour::Describe(engine::FieldTable& t) {
    t.Add("enemyObject", &EnemyBehaviour::enemyObject);
    t.Add("health", &EnemyBehaviour::health);
    t.Add("attack", &EnemyBehaviour::attack);
    t.Add("rewardGold", &EnemyBehaviour::rewardGold);
    t.Add("moveSpeed", &EnemyBehaviour::moveSpeed);
}

// Placeholder until the unit's full behaviour lands: a killing hit removes the unit at once.
void EnemyBehaviour::ApplyDamage(int amount) {
    if (_dying || _dead || amount <= 0) return;
    health -= amount;
    if (health > 0) return;
    _dying = true;
    _dead = true;
    OnEnemyDestroyed(runtime()).Invoke(*this);
    engine::GameObject* root = gameObject().parent() ? gameObject().parent() : &gameObject();
    scene().Destroy(*root);
}

}  // namespace game
