// SPDX-License-Identifier: MIT
#include "Scripts/shared/BattlePause.h"

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/routine/Elapsed.h"

namespace game {

namespace {

/// Which scene's pause board shows, kept with the run (one battle runs at a time); null when none does.
struct HeldScene {
    const engine::Scene* scene = nullptr;
};

}  // namespace

void BattlePause::SetBoardOpen(engine::Scene& scene, bool open) {
    engine::Runtime& rt = scene.runtime();
    HeldScene* held = rt.Get<HeldScene>();
    if (!held) {
        if (!open) return;
        held = &rt.Provide(std::make_shared<HeldScene>());
    }
    if (open) held->scene = &scene;
    else if (held->scene == &scene) held->scene = nullptr;
}

bool BattlePause::BoardHolds(const engine::Scene& scene) {
    const HeldScene* held = scene.runtime().Get<HeldScene>();
    return held && held->scene == &scene;
}

engine::Wait BattlePause::WaitRealSecondsOfPlay(engine::Component& owner, float seconds) {
    // The real-time wait's own test, with its start moved on by every frame the pause board held.
    engine::Runtime* rt = &owner.runtime();
    const engine::Scene* scene = &owner.scene();
    double start = rt->time().unscaledTime;
    return engine::WaitUntil([rt, scene, start, seconds]() mutable {
        if (BoardHolds(*scene)) {
            start += rt->time().unscaledDeltaTime;
            return false;
        }
        return engine::SpanReached(rt->time().unscaledTime - start, seconds);
    });
}

}  // namespace game
