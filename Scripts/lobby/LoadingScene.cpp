// SPDX-License-Identifier: MIT
#include "Scripts/lobby/LoadingScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

void LoadingScene::Describe(engine::FieldTable& t) {
    t.Add("slider", &LoadingScene::slider);
    t.Add("sliderTxt", &LoadingScene::sliderTxt);
    // A bar that fills within a minute and holds at most as long; the scene after it is another one.
    t.Add("loadDuration", &LoadingScene::loadDuration).Range(0, 60);
    t.Add("nextSceneName", &LoadingScene::nextSceneName).SceneName();
    t.Add("fullHoldSeconds", &LoadingScene::fullHoldSeconds).Range(0, 60);
}

void LoadingScene::Check(engine::ReadContext& ctx) const {
    // The scene file being read is scenes/<name>.json: loading itself again would never end.
    const std::string own = std::filesystem::path(ctx.file).stem().string();
    if (!nextSceneName.empty() && std::filesystem::path(ctx.file).parent_path().filename() == "scenes" &&
        nextSceneName == own)
        ctx.FailAt("nextSceneName", "a scene other than " + own + " itself (it would load itself for good)");
}

void LoadingScene::Start() { engine::StartRoutine(FakeLoad()); }

void LoadingScene::Show(int percent) {
    if (auto* s = slider.get()) s->SetValue(static_cast<float>(percent));
    if (auto* t = sliderTxt.get()) t->text = std::to_string(percent) + "%";
}

int LoadingScene::NextShownPercent(int shown, int timed, engine::Random& rng) {
    if (shown + 5 < timed) return rng.Range(shown + 5, timed + 1);  // both ends included
    return timed;
}

engine::Routine LoadingScene::FakeLoad() {
    float elapsed = 0;
    int percent = 0;
    Show(0);
    while (elapsed < loadDuration) {
        float step = runtime().random().Range(0.1f, 0.5f);
        if (elapsed + step > loadDuration) {
            step = loadDuration - elapsed;
            elapsed = loadDuration;  // the last step ends exactly at the duration, whatever the float sum says
        } else {
            elapsed += step;
        }
        co_await engine::WaitSeconds(step);
        int target = static_cast<int>(std::floor(elapsed / loadDuration * 100.f));
        percent = NextShownPercent(percent, target, runtime().random());
        Show(percent);
    }
    // A load requested now would replace the scene before this frame is drawn: the player would never see the bar
    // full. The wait resumes in a later frame at the earliest, so the full bar is drawn even with a hold of 0.
    Show(100);
    co_await engine::WaitSeconds(std::max(0.f, fullHoldSeconds));
    runtime().LoadScene(nextSceneName);
}

}  // namespace game
