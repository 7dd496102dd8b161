// SPDX-License-Identifier: MIT
// The Wizard's wind push: a gust that blows every enemy on the field back up the screen (the template's
// pushDistance over pushSeconds) and stings the few nearest the deck.
#include <algorithm>
#include <string>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Runtime.h"

namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;

namespace {

/// How many enemies (nearest the deck first) the gust stings.
constexpr int kWindStings = 3;

Routine WindPushVolley(Bullet& self) {
    struct Pushed {
        Ref<GameObject> object;
        Vec3 startPos;
        float targetY;
    };
    std::vector<EnemyBehaviour*> enemies = self.LiveEnemies();
    if (enemies.empty()) {
        self.DestroySelf();
        co_return;
    }
    std::vector<Pushed> recorded;
    recorded.reserve(enemies.size());
    for (EnemyBehaviour* e : enemies) {
        GameObject* obj = e->enemyObject.get();
        if (!Usable(obj)) continue;
        Vec3 start = obj->position();
        recorded.push_back({obj, start, start.y + self.pushDistance});
    }
    // The gust also stings the enemies nearest the deck (its level raises the sting).
    if (self.damage() > 0) {
        std::vector<Ref<EnemyBehaviour>> struck;
        for (EnemyBehaviour* e : self.EnemiesByDistance(self.gameObject().position(), kWindStings))
            struck.emplace_back(e);
        for (const Ref<EnemyBehaviour>& e : struck)
            if (EnemyBehaviour* enemy = e.get()) enemy->ApplyDamage(self.damage());
    }
    const float duration = std::max(self.pushSeconds, 0.01f);
    float t = 0;
    do {
        t += self.runtime().time().deltaTime / duration;
        float w = engine::SmoothStep01(t);
        for (const Pushed& r : recorded)
            if (GameObject* obj = r.object.get(); Usable(obj))
                obj->SetPosition({r.startPos.x, r.startPos.y + (r.targetY - r.startPos.y) * w, r.startPos.z});
        co_await NextFrame();
    } while (t < 1.f);
    self.DestroySelf();
}

}  // namespace

void RegisterWindPushAttack(AttackKinds& attacks) {
    attacks.Add({
        .name = "Wizard_WindPush",
        .type = AttackType::Wizard_WindPush,
        .volley = WindPushVolley,
        .steers = true,
        .volleySize = [](int) { return 0; },  // it releases nothing: it blows
        .noun = "gust",
        .nouns = "gusts",
        .volleyWords = "Blows every enemy back, stings the " + std::to_string(kWindStings) + " nearest",
        .damageWords = "Damage per sting: ",
        .noDamageWords = "No damage: pushes back",
    });
}

}  // namespace game
