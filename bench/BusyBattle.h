// SPDX-License-Identifier: MIT
#pragma once
// A battle kept as busy as the game gets, for the frame benchmarks: enemy units on the field and every deck's
// volleys kept in flight at their cap (shuriken, bees, cogs, arrows, magic balls, daggers), about five attack
// objects per enemy. The units are either bare stand-ins (a body, a collider and the enemy's health) walked down by
// the benchmark, or the real enemy units of data/templates/enemies, which walk, bob and swing by themselves.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "tests/support/Harness.h"

namespace bench_support {

struct Volley {
    const char* card;
    game::AttackType type;  // the attack type of its clones
    int inFlight;           // clones kept in the air, for 60 enemies
    int spawners;           // volleys of this card allowed to be cloning at once, for 60 enemies
    engine::Vec3 deck;
};

// Shuriken hit within half a second and cogs live 3 s, so their volleys overlap to keep the counts up.
inline const Volley kVolleys[] = {
    {"sam_shuriken", game::AttackType::Samurai_Shiruken_Spinning, 24, 3, {1.8f, -4, 0}},
    {"sam_arrow", game::AttackType::Samurai_ArrowRain, 8, 1, {1.8f, -4, 0}},
    {"inv_bee", game::AttackType::Inventor_Drone, 24, 1, {-1.8f, -4, 0}},
    {"inv_cog", game::AttackType::Inventor_Piercing_Cogs, 18, 3, {-1.8f, -4, 0}},
    {"inv_sword", game::AttackType::Inventor_Dagger, 6, 1, {-1.8f, -4, 0}},
    {"wiz_ring", game::AttackType::Wizard_MagicBall, 8, 1, {0, -4, 0}},
    {"wiz_dagger", game::AttackType::Wizard_Dagger, 6, 1, {0, -4, 0}},
};
inline constexpr int kVolleyKinds = static_cast<int>(std::size(kVolleys));

class BusyBattle {
public:
    enum class Units {
        StandIns,  // bare units walked down by the benchmark
        Real,      // the game's enemy templates, walking by themselves
    };

    /// count units in rows of ten, 0.55 units apart, from low on the field upwards (rows past the top of the screen
    /// wait there); the volleys scale with the count.
    BusyBattle(Units units, int count, uint64_t seed = 11) : _units(units), _rows((count + 9) / 10) {
        rt = testing_support::MakeGameRuntime(seed);
        rt->log().SetCapture(false);
        testing_support::LoadFixtureScene(*rt, SceneJson(count), "BusyBattle");
        for (auto* e : rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>())
            unitRoots.push_back(e->enemyObject.get());
        for (const Volley& v : kVolleys) Card(v.card).sessionLevel = 30;  // every volley at its cap
        _scale = std::max(1.0, count / 60.0);
    }

    game::CardSO& Card(const char* key) { return *rt->assets().Find<game::CardSO>("card", key); }

    /// One frame of the game, with the volleys topped up and the units kept on their loop first.
    void Frame() {
        KeepVolleysInFlight();
        Walk();
        rt->Step();
    }

    std::unique_ptr<engine::Runtime> rt;
    std::vector<engine::GameObject*> unitRoots;
    int attackRoots = 0;  // attack objects (not counting their children) before the last frame
    int typeCounts[12] = {};

private:
    static constexpr float kSpacing = 0.55f;
    float RowY(int row) const { return (_units == Units::Real ? -0.6f : 0.5f) + kSpacing * static_cast<float>(row); }

    std::string SceneJson(int count) const {
        const char* kinds[] = {"goblin", "skeleton", "orc", "knight", "brute"};
        std::string objs;
        for (int i = 0; i < count; ++i) {
            const std::string x = std::to_string(-2.475f + kSpacing * static_cast<float>(i % 10));
            const std::string y = std::to_string(RowY(i / 10));
            const std::string id = std::to_string(i);
            objs += i ? ",\n" : "";
            if (_units == Units::Real) {
                objs += R"({"template": "enemies/)" + std::string(kinds[i % 5]) + R"(", "position": [)" + x + ", " +
                        y + R"(, 0], "set": {"/body/EnemyBehaviour.health": 1000000000,
                                "/body/EnemyBehaviour.moveSpeed": 0.6}})";
            } else {
                objs += R"({"name": "unit", "id": "u)" + id + R"(", "position": [)" + x + ", " + y + R"(, 0],
                    "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0}],
                    "children": [{"name": "body", "tag": "Enemy", "components": [
                        {"type": "EnemyBehaviour", "enemyObject": "#u)" + id + R"(", "health": 1000000000},
                        {"type": "Collider2D", "shape": "Circle", "radius": 0.25}]}]})";
            }
        }
        return "{\"objects\": [" + objs + "]}";
    }

    /// Fires again every volley whose clones have thinned out, so the frame stays as busy as the game gets.
    void KeepVolleysInFlight() {
        int counts[12] = {};
        attackRoots = 0;
        engine::Scene& scene = *rt->activeScene();
        for (auto* b : scene.FindObjectsOfType<game::Bullet>()) {
            if (b->IsDestroying()) continue;
            ++attackRoots;
            int t = static_cast<int>(b->attackType);
            if (t >= 0 && t < 12) ++counts[t];
        }
        std::copy(std::begin(counts), std::end(counts), typeCounts);
        for (int k = 0; k < kVolleyKinds; ++k) {
            const Volley& v = kVolleys[k];
            std::erase_if(_parents[k], [](const auto& p) { return !p || p->IsDestroying(); });
            if (counts[static_cast<int>(v.type)] >= std::lround(v.inFlight * _scale) ||
                static_cast<int>(_parents[k].size()) >= std::lround(v.spawners * _scale))
                continue;
            uint64_t before = 0;
            for (auto* b : scene.FindObjectsOfType<game::Bullet>()) before = std::max(before, b->ListingSeq());
            game::Bullet::Fire(scene, Card(v.card), v.deck);
            for (auto* b : scene.FindObjectsOfType<game::Bullet>())
                if (b->ListingSeq() > before) {  // the first new one is the volley's parent
                    _parents[k].emplace_back(&b->gameObject());
                    break;
                }
        }
    }

    /// Stand-ins walk down at 0.5 units per second and come back in at the top; real units that reach the low
    /// edge of the field go back behind the last row.
    void Walk() {
        const float dt = rt->time().deltaTime;
        for (auto* u : unitRoots) {
            engine::Vec3 p = u->position();
            if (_units == Units::StandIns) {
                p.y -= 0.5f * dt;
                if (p.y < -2.4f) p.y = 3.5f;
                u->SetPosition(p);
            } else if (p.y < -0.9f) {
                u->SetPosition({p.x, p.y + kSpacing * static_cast<float>(_rows), p.z});
            }
        }
    }

    Units _units;
    int _rows;
    double _scale = 1;
    std::vector<engine::Ref<engine::GameObject>> _parents[kVolleyKinds];  // the volleys of each card still cloning
};

}  // namespace bench_support
