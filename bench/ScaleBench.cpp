// SPDX-License-Identifier: MIT
// The cost of a frame as the battle grows: 60, 240 and 1,000 of the game's real enemy units (walking, bobbing,
// hit and shown their damage) with every deck's volleys kept in flight at about five attack objects per enemy
// (volleys, clones and their parts; the counter attacks_per_enemy, counted outside the timed frame). One iteration
// is one whole frame. BM_ScaleFrameFit, run after the three (the filter BM_ScaleFrame runs all four),
// fits time = a * enemies^k through them and reports the exponent k: 1 is a frame that grows in step with the
// battle, 2 one that compares everything with everything.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

#include "bench/BusyBattle.h"

namespace {

using bench_support::BusyBattle;

/// Microseconds per frame measured by each BM_ScaleFrame/N in this run, by N.
std::map<int, double>& Measured() {
    static std::map<int, double> measured;
    return measured;
}

/// Objects that are attacks or parts of one (a volley, its clones and their children).
int AttackObjects(engine::GameObject& go, bool insideAttack) {
    insideAttack = insideAttack || go.GetComponent<game::Bullet>() != nullptr;
    int n = insideAttack ? 1 : 0;
    for (engine::GameObject* child : go.children()) n += AttackObjects(*child, insideAttack);
    return n;
}

int AttackObjects(engine::Scene& scene) {
    int n = 0;
    for (engine::GameObject* root : scene.Roots()) n += AttackObjects(*root, false);
    return n;
}

/// One measured frame; kept out of line so callgrind can count it alone: --toggle-collect='*MeasuredScaleFrame*'.
[[gnu::noinline]] void MeasuredScaleFrame(BusyBattle& battle) { battle.Frame(); }

void BM_ScaleFrame(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    BusyBattle battle(BusyBattle::Units::Real, enemies);
    for (int i = 0; i < 240; ++i) battle.Frame();  // four seconds: every volley is in the air and cloning
    double attacks = 0, seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        MeasuredScaleFrame(battle);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        attacks += AttackObjects(*battle.rt->activeScene());
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["enemies"] = static_cast<double>(battle.unitRoots.size());
    state.counters["attacks_per_enemy"] = attacks / n / enemies;
    state.counters["objects"] = static_cast<double>(battle.rt->activeScene()->ObjectCount());
    Measured()[enemies] = seconds / n * 1e6;
}
// A fixed count of frames, so callgrind runs see the same ones.
BENCHMARK(BM_ScaleFrame)->Arg(60)->Arg(240)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_ScaleFrameFit(benchmark::State& state) {
    const auto& m = Measured();
    for (auto _ : state) {
    }
    if (m.size() < 2) {
        state.SkipWithError("run with BM_ScaleFrame/60, /240 and /1000 first (--benchmark_filter=BM_ScaleFrame)");
        return;
    }
    // Least squares through (log enemies, log time).
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [enemies, us] : m) {
        const double x = std::log(enemies), y = std::log(us);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double k = static_cast<double>(m.size());
    const double exponent = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    state.counters["exponent"] = exponent;
    for (const auto& [enemies, us] : m) state.counters["us_at_" + std::to_string(enemies)] = us;
}
BENCHMARK(BM_ScaleFrameFit)->Iterations(1);

}  // namespace
