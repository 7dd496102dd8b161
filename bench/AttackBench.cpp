// SPDX-License-Identifier: MIT
// The busiest frame of a battle: 60 walking enemies and three decks' worth of volleys in flight (24 shuriken,
// 24 bees, 18 cogs, 8 arrows, 8 magic balls, 6 Wizard and 6 Inventor daggers), about 300 attack objects. One
// iteration is one whole frame: the attacks' steering and routines, the enemies and the physics pass.
#include <benchmark/benchmark.h>

#include "bench/BusyBattle.h"

using game::AttackType;

namespace {

using bench_support::BusyBattle;

/// One measured frame; kept out of line so callgrind can count it alone: --toggle-collect='*MeasuredFrame*'.
[[gnu::noinline]] void MeasuredFrame(BusyBattle& battle) { battle.Frame(); }

void BM_AttackBusiestFrame(benchmark::State& state) {
    BusyBattle battle(BusyBattle::Units::StandIns, 60);
    for (int i = 0; i < 240; ++i) battle.Frame();  // four seconds: every volley is in the air and cloning
    size_t objects = 0;
    int roots = 0;
    double perType[12] = {};
    for (auto _ : state) {
        MeasuredFrame(battle);
        for (int t = 0; t < 12; ++t) perType[t] += battle.typeCounts[t];
        objects += battle.rt->activeScene()->ObjectCount() - 2 * battle.unitRoots.size();  // less the enemies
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
