// SPDX-License-Identifier: MIT
// The real battle scene at level index 7 ("Lvl 8", the first arena's eighth battle) with every card at level 8 and
// all three decks switched on, and units and fortress too tough to fall, so every wave stays on the field and the
// decks never stop: with the data of 2027-01-04 about 12 enemy units and 11 attack objects on the field (its
// units and attacks counters). One iteration is one whole frame of
// the game: every update, routine and tween and the physics pass (nothing is drawn headless).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "Scripts/AutoPlayer.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/battle/GameManager.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

namespace {

/// One measured frame; kept out of line so callgrind can count it alone: --toggle-collect='*MeasuredBattleFrame*'.
[[gnu::noinline]] void MeasuredBattleFrame(engine::Runtime& rt) { rt.Step(); }

void BM_Level8FullDecksFrame(benchmark::State& state) {
    auto rt = testing_support::MakeGameRuntime(5);
    auto& prefs = rt->prefs();
    for (const char* k : {"inv_bee", "inv_bomb", "inv_cog", "inv_sword", "wiz_dagger", "wiz_feather", "wiz_ring",
                          "wiz_stone", "sam_arrow", "sam_hammer", "sam_knife", "sam_shuriken"}) {
        prefs.SetInt(k, 1);
        prefs.SetInt(std::string(k) + "_level", 8);
    }
    prefs.SetInt("NextLevelIndex", 7);
    for (const char* kind : {"goblin", "skeleton", "orc", "knight", "brute"})
        if (auto* e = rt->assets().Find<game::EnemySO>("enemy", kind)) e->health = 1000000000;
    rt->AddService(std::make_unique<game::AutoPlayer>(*rt, game::AutoPlayer::Policy::First));
    rt->LoadSceneNow("Game");
    auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
    gm->health = 1000000000;
    for (int i = 0; i < 120; ++i) rt->Step();  // the hero pick
    for (int d = 0; d < 3; ++d) gm->ActivateDeckAnimatorParent(d);
    for (int i = 0; i < 30 * 60; ++i) rt->Step();  // every wave on the field, the decks at full cycle

    double worst = 0;
    size_t attacks = 0, units = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        MeasuredBattleFrame(*rt);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        attacks += rt->activeScene()->FindObjectsOfType<game::Bullet>().size();
        units += rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>().size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["worst_us"] = worst;
    state.counters["attacks"] = static_cast<double>(attacks) / n;
    state.counters["units"] = static_cast<double>(units) / n;
}
BENCHMARK(BM_Level8FullDecksFrame)->Unit(benchmark::kMicrosecond)->Iterations(1800);

}  // namespace
