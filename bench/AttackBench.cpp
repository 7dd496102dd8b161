// The busiest frame of a battle: 60 walking enemies and three decks' worth of volleys in flight (24 shuriken,
// 24 bees, 18 cogs, 8 arrows, 8 magic balls, 6 Wizard and 6 Inventor daggers), about 300 attack objects. One
// iteration is one whole frame: the attacks' steering and routines, the enemies and the physics pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Scripts/Bullet.h"
#include "Scripts/CardSO.h"
#include "Scripts/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "tests/support/Harness.h"

using engine::Vec3;
using game::AttackType;

namespace {

struct Volley {
    const char* card;
    AttackType type;  // the attack type of its clones
    int inFlight;     // clones kept in the air
    int spawners;     // volleys of this card allowed to be cloning at once
    Vec3 deck;
};

// Shuriken hit within half a second and cogs live 3 s, so their volleys overlap to keep the counts up.
const Volley kVolleys[] = {
    {"sam_shuriken", AttackType::Samurai_Shiruken_Spinning, 24, 3, {1.8f, -4, 0}},
    {"sam_arrow", AttackType::Samurai_ArrowRain, 8, 1, {1.8f, -4, 0}},
    {"inv_bee", AttackType::Inventor_Drone, 24, 1, {-1.8f, -4, 0}},
    {"inv_cog", AttackType::Inventor_Piercing_Cogs, 18, 3, {-1.8f, -4, 0}},
    {"inv_sword", AttackType::Inventor_Dagger, 6, 1, {-1.8f, -4, 0}},
    {"wiz_ring", AttackType::Wizard_MagicBall, 8, 1, {0, -4, 0}},
    {"wiz_dagger", AttackType::Wizard_Dagger, 6, 1, {0, -4, 0}},
};
constexpr int kVolleyKinds = static_cast<int>(std::size(kVolleys));

std::string EnemiesJson(int count) {
    std::string objs;
    for (int i = 0; i < count; ++i) {
        float x = -2.475f + 0.55f * static_cast<float>(i % 10);
        float y = 0.5f + 0.55f * static_cast<float>(i / 10);
        std::string id = std::to_string(i);
        objs += (i ? ",\n" : "") + std::string(R"({"name": "unit", "id": "u)") + id + R"(", "position": [)" +
                std::to_string(x) + ", " + std::to_string(y) + R"(, 0],
            "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0}],
            "children": [{"name": "body", "tag": "Enemy", "components": [
                {"type": "EnemyBehaviour", "enemyObject": "#u)" + id + R"(", "health": 1000000000},
                {"type": "Collider2D", "shape": "Circle", "radius": 0.25}]}]})";
    }
    return "{\"objects\": [" + objs + "]}";
}

struct BusyBattle {
    std::unique_ptr<engine::Runtime> rt;
    std::vector<engine::GameObject*> units;
    std::vector<engine::Ref<engine::GameObject>> parents[kVolleyKinds];  // the volleys of each card still cloning
    int attackRoots = 0;
    int typeCounts[12] = {};

    BusyBattle() {
        rt = testing_support::MakeGameRuntime(11);
        testing_support::LoadFixtureScene(*rt, EnemiesJson(60), "AttackBench");
        for (auto* e : rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>())
            units.push_back(e->enemyObject.get());
        for (const Volley& v : kVolleys) Card(v.card).sessionLevel = 30;  // every volley at its cap
    }

    game::CardSO& Card(const char* key) { return *rt->assets().Find<game::CardSO>("card", key); }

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
            std::erase_if(parents[k], [](const auto& p) { return !p || p->IsDestroying(); });
            if (counts[static_cast<int>(v.type)] >= v.inFlight || static_cast<int>(parents[k].size()) >= v.spawners)
                continue;
            uint64_t before = 0;
            for (auto* b : scene.FindObjectsOfType<game::Bullet>()) before = std::max(before, b->ListingSeq());
            game::Bullet::Fire(scene, Card(v.card), v.deck);
            for (auto* b : scene.FindObjectsOfType<game::Bullet>())
                if (b->ListingSeq() > before) {  // the first new one is the volley's parent
                    parents[k].emplace_back(&b->gameObject());
                    break;
                }
        }
    }

    /// Units walk down at 0.5 units per second and come back in at the top.
    void Walk() {
        const float dt = rt->time().deltaTime;
        for (auto* u : units) {
            Vec3 p = u->position();
            p.y -= 0.5f * dt;
            if (p.y < -2.4f) p.y = 3.5f;
            u->SetPosition(p);
        }
    }

    void Frame() {
        KeepVolleysInFlight();
        Walk();
        rt->Step();
    }
};

/// One measured frame; kept out of line so callgrind can count it alone: --toggle-collect='*MeasuredFrame*'.
[[gnu::noinline]] void MeasuredFrame(BusyBattle& battle) { battle.Frame(); }

void BM_AttackBusiestFrame(benchmark::State& state) {
    BusyBattle battle;
    for (int i = 0; i < 240; ++i) battle.Frame();  // four seconds: every volley is in the air and cloning
    size_t objects = 0;
    int roots = 0;
    double perType[12] = {};
    for (auto _ : state) {
        MeasuredFrame(battle);
        for (int t = 0; t < 12; ++t) perType[t] += battle.typeCounts[t];
        objects += battle.rt->activeScene()->ObjectCount() - 2 * battle.units.size();  // less the enemies
        roots += battle.attackRoots;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["attack_objects"] = static_cast<double>(objects) / n;  // attack objects and their children
    state.counters["attacks"] = static_cast<double>(roots) / n;           // attack objects
    state.counters["shuriken"] = perType[static_cast<int>(AttackType::Samurai_Shiruken_Spinning)] / n;
    state.counters["bees"] = perType[static_cast<int>(AttackType::Inventor_Drone)] / n;
    state.counters["cogs"] = perType[static_cast<int>(AttackType::Inventor_Piercing_Cogs)] / n;
    state.counters["arrows"] = perType[static_cast<int>(AttackType::Samurai_ArrowRain)] / n;
}
// A fixed count so callgrind runs see the same frames:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredFrame*'
//            build/deckguard-bench --benchmark_filter=BM_AttackBusiestFrame
// then instructions per frame = the total / 600.
BENCHMARK(BM_AttackBusiestFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
