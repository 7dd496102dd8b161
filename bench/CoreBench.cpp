// SPDX-License-Identifier: MIT
// Frame cost of the object model: updating components and instantiating templates.
#include <benchmark/benchmark.h>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "tests/support/Harness.h"

namespace {

class Spinner : public engine::Component {
public:
    static void Describe(engine::FieldTable& t) {
        t.Add("speed", &Spinner::speed);
        t.Add("buddy", &Spinner::buddy);
    }
    float speed = 90;
    // Update never reads this; it is listed in Describe so that a template can carry a reference
    // between its own objects.
    engine::Ref<Spinner> buddy;
    void Update() override {
        auto& go = gameObject();
        // Scaling by deltaTime ties the turn to elapsed time, not to the number of frames.
        go.SetLocalRotation(go.localRotation() + speed * runtime().time().deltaTime);
    }
};

void BM_ThousandUpdatingObjects(benchmark::State& state) {
    auto rt = testing_support::MakeEngineRuntime(1);
    rt->registry().RegisterComponent<Spinner>("Spinner");
    for (int i = 0; i < 1000; ++i) rt->activeScene()->CreateObject("o")->AddComponent<Spinner>();
    // One step runs before the loop, so first-frame work stays out of the measurement.
    rt->Step();
    for (auto _ : state) rt->Step();
}
BENCHMARK(BM_ThousandUpdatingObjects)->Unit(benchmark::kMicrosecond);

void BM_InstantiateTwentyObjectTemplate(benchmark::State& state) {
    auto rt = testing_support::MakeEngineRuntime(1);
    rt->registry().RegisterComponent<Spinner>("Spinner");
    engine::Scene& templates = rt->templates();
    engine::GameObject* root = templates.CreateObject("root");
    auto* first = root->AddComponent<Spinner>();
    engine::GameObject* parent = root;
    for (int i = 1; i < 20; ++i) {
        // Every fourth child hangs from the root and the others from the child before, giving
        // chains 1-3, 4-7, 8-11, 12-15 and 16-19, at most four levels below the root.
        engine::GameObject* child = templates.CreateObject("child", i % 4 == 0 ? root : parent);
        child->AddComponent<Spinner>()->buddy = first;
        parent = child;
    }
    engine::Scene& scene = *rt->activeScene();
    int n = 0;
    for (auto _ : state) {
        engine::GameObject* copy = scene.Instantiate(*root, engine::Vec3{0, 0, 0}, 0, nullptr);
        benchmark::DoNotOptimize(copy);
        scene.Destroy(*copy);
        // Clearing runs untimed, once per 64 copies (1280 objects), which bounds the backlog and
        // spreads the cost of pausing the timer.
        if (++n % 64 == 0) {
            state.PauseTiming();
            scene.ProcessDestroys();
            state.ResumeTiming();
        }
    }
    // Clears the last batch, up to 63 copies.
    scene.ProcessDestroys();
}
BENCHMARK(BM_InstantiateTwentyObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
