// SPDX-License-Identifier: MIT
// Cost of one physics pass with a battle's worth of units: 80 walking units (a dynamic body on the root, a solid
// circle on the child, as the game builds them) and the fortress trigger they cross.
#include <benchmark/benchmark.h>

#include <vector>

#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

using namespace engine;

namespace {

struct Battle {
    std::unique_ptr<Runtime> rt;
    std::vector<GameObject*> units;
    std::vector<float> speeds;  // world units per second
    Physics2D* physics = nullptr;

    explicit Battle(int count) {
        BootOptions o;
        o.echoLog = false;
        rt = MakeRuntime(o, game::RegisterGameTypes);
        rt->AddScenePrototype("Bench", std::make_unique<Scene>(*rt, "Bench", true));
        rt->LoadSceneNow("Bench");
        physics = rt->GetService<Physics2D>();
        Scene& scene = *rt->activeScene();

        GameObject* fortress = scene.CreateObject("fortress");
        fortress->SetPosition({0, -2.6f, 0});
        auto* wall = fortress->AddComponent<Collider2D>();
        wall->SetTrigger(true);
        wall->SetBox({6, 0.6f});

        for (int i = 0; i < count; ++i) {
            int column = i % 8, row = i / 8;
            GameObject* root = scene.CreateObject("unit");
            root->SetPosition({-1.33f + column * 0.38f, 3.5f - row * 0.7f, 0});
            auto* rb = root->AddComponent<Rigidbody2D>();
            rb->SetGravityScale(0);
            rb->SetConstraints(RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation);
            GameObject* body = scene.CreateObject("body", root);
            body->AddComponent<Collider2D>()->SetCircle(0.18f);
            units.push_back(root);
            speeds.push_back(0.8f + 0.05f * static_cast<float>((i * 7) % 9));
        }
    }

    /// One frame of the game's walking (moving transforms, wrapping at the bottom), then the physics pass.
    void Frame(float dt) {
        for (size_t i = 0; i < units.size(); ++i) {
            Vec3 p = units[i]->position();
            p.y -= speeds[i] * dt;
            if (p.y < -4.5f) p.y = 3.5f;
            units[i]->SetPosition(p);
        }
        physics->OnPhysics(dt);
    }
};

void BM_PhysicsStep80Units(benchmark::State& state) {
    Battle battle(80);
    for (int i = 0; i < 120; ++i) battle.Frame(1.f / 60.f);  // into a steady state with contacts going on
    for (auto _ : state) battle.Frame(1.f / 60.f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsStep80Units)->Unit(benchmark::kMicrosecond);

}  // namespace
