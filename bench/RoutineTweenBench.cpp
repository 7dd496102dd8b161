// SPDX-License-Identifier: MIT
// Frame cost of the routine scheduler and the tween service under a busy battle's load.
#include <benchmark/benchmark.h>

#include <memory>

#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

/// Owns waiting routines, the way units and decks do.
class BenchWaiter : public Component {
public:
    static void Describe(FieldTable&) {}
    // This loop and the two below never end, so a routine lives until it is stopped or its owner
    // goes, and the load stays constant while frames are timed.
    Routine EveryFrame() {
        for (;;) co_await NextFrame();
    }
    Routine EverySoOften(float seconds) {
        for (;;) co_await WaitSeconds(seconds);
    }
    Routine UntilFlag() {
        // Nothing sets flag, so this routine stays waiting and costs only the wait itself. The
        // lambda keeps this, so the component must outlive the routine.
        for (;;) co_await WaitUntil([this] { return flag; });
    }
    bool flag = false;
};

std::unique_ptr<Runtime> MakeBenchRuntime() {
    BootOptions o;
    o.seed = 1;
    o.echoLog = false;
    auto rt = engine::MakeRuntime(o, game::RegisterGameTypes);
    rt->registry().RegisterComponent<BenchWaiter>("BenchWaiter");
    rt->AddScenePrototype("Bench", std::make_unique<Scene>(*rt, "Bench", true));
    rt->LoadSceneNow("Bench");
    return rt;
}

/// 1,000 running tweens (bobs, pulses, spins) and 500 waiting routines (a third resuming every frame).
void BM_FrameWith1000TweensAnd500Routines(benchmark::State& state) {
    auto rt = MakeBenchRuntime();
    Scene& scene = *rt->activeScene();
    Tweens& tweens = Tweens::Of(*rt);
    for (int i = 0; i < 1000; ++i) {
        GameObject* go = scene.CreateObject("unit");
        // Of 1,000 objects, 500 bob, 250 pulse and 250 spin. The bob's length grows with i, from
        // 0.35 s at 0 to 1.347 s at 997, so the bobs don't all turn round in the same frame.
        switch (i % 4) {
            case 0:
            case 1:
                tweens.MoveLocalY(*go, 0.2f, 0.35f + 0.001f * i).SetEase(Ease::InOutSine).PingPong();
                break;
            case 2:
                tweens.Scale(*go, {1.2f, 1.2f, 1}, 0.5f).SetEase(Ease::InOutSine).PingPong();
                break;
            case 3:
                tweens.RotateZBy(*go, 360, 0.8f).Repeat();
                break;
        }
        if (i < 500) {
            auto* w = go->AddComponent<BenchWaiter>();
            // The first 500 objects split into 167, 167 and 166 routines. The timed waits run from
            // 0.101 s (i = 1) to 0.599 s (i = 499), which spreads their wake-ups over many frames.
            switch (i % 3) {
                case 0:
                    StartRoutine(w->EveryFrame());
                    break;
                case 1:
                    StartRoutine(w->EverySoOften(0.1f + 0.001f * i));
                    break;
                case 2:
                    StartRoutine(w->UntilFlag());
                    break;
            }
        }
    }
    // One step before timing, so the first frame of the new objects stays out of the result.
    rt->Step();
    for (auto _ : state) rt->Step();
    state.counters["tweens"] = static_cast<double>(tweens.Count());
    state.counters["routines"] = static_cast<double>(Routines::Of(*rt).Count());
}
BENCHMARK(BM_FrameWith1000TweensAnd500Routines)->Unit(benchmark::kMicrosecond);

/// Starting and finishing short tweens and routines every frame: the churn of hits, coins and volleys.
void BM_FrameWithChurn(benchmark::State& state) {
    auto rt = MakeBenchRuntime();
    Scene& scene = *rt->activeScene();
    Tweens& tweens = Tweens::Of(*rt);
    std::vector<BenchWaiter*> waiters;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 200; ++i) {
        GameObject* go = scene.CreateObject("coin");
        objects.push_back(go);
        waiters.push_back(go->AddComponent<BenchWaiter>());
    }
    // Carries on from frame to frame: 20 objects a frame out of 200, so each one's turn comes
    // every tenth frame.
    size_t k = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i, ++k) {
            GameObject& go = *objects[k % objects.size()];
            tweens.Cancel(go);
            tweens.Scale(go, {1.1f, 1.1f, 1}, 0.08f).SetEase(Ease::OutQuad);
            // The routine started on the last visit never ends by itself; without this stop each
            // visit would leave one more running and the frames would grow slower.
            StopAllRoutines(*waiters[k % waiters.size()]);
            StartRoutine(waiters[k % waiters.size()]->EverySoOften(0.05f));
        }
        rt->Step();
    }
}
BENCHMARK(BM_FrameWithChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
