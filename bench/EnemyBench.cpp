// SPDX-License-Identifier: MIT
// Cost of a battle's worth of enemy units per frame: 60 walking, bobbing units and 20 swinging at the fortress, made
// from the real unit and fortress templates. One iteration is one whole frame (unit updates and the x/z hold, the
// bob tweens, the attack routines and the physics step with the units' contacts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

std::string Name(int i) {
    std::string name = "u";
    name += std::to_string(i);
    return name;
}

struct Field {
    std::unique_ptr<Runtime> rt;
    std::vector<GameObject*> walkers;

    Field() {
        rt = testing_support::MakeGameRuntime(3);
        rt->log().SetCapture(false);
        const char* kinds[] = {"goblin", "skeleton", "orc", "knight", "brute"};
        std::string objects = R"({"template": "battle/fortress"})";
        auto unit = [&](int i, const char* kind, float x, float y, float speed) {
            objects += R"(, {"template": "enemies/)" + std::string(kind) + R"(", "name": ")" + Name(i) +
                       R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
                       R"(], "set": {"/body/EnemyBehaviour.moveSpeed": )" + std::to_string(speed) + "}}";
        };
        // 20 small ones at the fortress, side by side: a row on the wall and a row inside it, below the wall.
        for (int i = 0; i < 20; ++i)
            unit(i, kinds[i % 2], -2.5f + 0.55f * static_cast<float>(i % 10), i < 10 ? -2.0f : -2.85f, 0.f);
        // 60 of every kind walking down the field in staggered columns.
        for (int i = 0; i < 60; ++i)
            unit(20 + i, kinds[i % 5], -2.4f + 0.4f * static_cast<float>(i % 12),
                 -0.6f + 0.85f * static_cast<float>(i / 12), 0.6f);
        testing_support::LoadFixtureScene(*rt, R"({"objects": [)" + objects + "]}", "Bench");
        for (int i = 20; i < 80; ++i) walkers.push_back(rt->activeScene()->FindObject(Name(i)));
    }

    /// One frame; walkers about to reach the fortress start again at the top, so 60 keep walking.
    void Frame() {
        for (GameObject* w : walkers) {
            Vec3 p = w->position();
            if (p.y < -0.9f) w->SetPosition({p.x, 3.5f, p.z});
        }
        rt->Step();
    }
};

void BM_EnemyFrame60Walking20Attacking(benchmark::State& state) {
    Field field;
    for (int i = 0; i < 120; ++i) field.Frame();  // into the swing and bob rhythm
    int attacking = 0;
    for (auto* u : field.rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>()) attacking += u->IsAttacking();
    for (auto _ : state) field.Frame();
    state.counters["attacking"] = attacking;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnemyFrame60Walking20Attacking)->Unit(benchmark::kMicrosecond);

}  // namespace
