// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Scripts/lobby/LoadingScene.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"

using namespace game;

namespace {

std::string Scene(float duration) {
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "canvas", "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]}, {"type": "Canvas"}],
         "children": [
            {"name": "bar", "id": "bar", "components": [{"type": "RectTransform"}, {"type": "Slider", "maxValue": 100}]},
            {"name": "label", "id": "label", "components": [{"type": "RectTransform", "sizeDelta": [400, 90]},
                                                            {"type": "Text", "text": "?"}]}]},
        {"name": "loader", "components": [{"type": "LoadingScene", "slider": "#bar", "sliderTxt": "#label",
            "nextSceneName": "Next", "loadDuration": )" + std::to_string(duration) + "}]}]}";
}

/// One run of the loading scene, frame by frame, as drawn.
struct LoadRun {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(11);
    std::vector<std::string> drawn;  // the percentage label of every frame drawn while the loading scene was up
    std::vector<float> bars;         // the bar's value in those frames
    int loadFrame = -1;              // the frame whose end loaded the next scene
    explicit LoadRun(float duration, int maxFrames = 600) {
        testing_support::LoadFixtureScene(*rt, R"({"objects": []})", "Next");
        testing_support::LoadFixtureScene(*rt, Scene(duration), "Loading");
        // Reads the percentage label off every frame drawn.
        struct LabelReader : engine::Presenter {
            std::string label;
            void Present(const engine::DrawList& list) override {
                label.clear();
                for (const auto& c : list.Commands())
                    if (auto* t = std::get_if<engine::TextCommand>(&c); t && !t->text.empty() && t->text.back() == '%')
                        label = t->text;
            }
        };
        auto reader = std::make_shared<LabelReader>();
        const std::string& label = reader->label;
        engine::Backends window;
        window.presenter = reader;
        rt->Plug(std::move(window));
        for (int f = 1; f <= maxFrames; ++f) {
            rt->Step();
            if (rt->activeScene()->name() != "Loading") {
                loadFrame = f;
                // The next scene starts in the frame after its load: drawn in the frame of the load it would show
                // its template's defaults for a frame, so the screen keeps the last frame drawn until then.
                EXPECT_EQ(label, drawn.empty() ? "" : drawn.back()) << "the frame of the load drew the next scene";
                rt->Step();
                EXPECT_EQ(label, "") << "a frame drawn after the load shows the next scene";
                break;
            }
            drawn.push_back(label);
            bars.push_back(rt->activeScene()->FindObjectOfType<engine::Slider>()->value());
        }
    }
    /// How many drawn frames showed the full bar and "100%".
    int FullFrames() const {
        int n = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i] == "100%") {
                EXPECT_EQ(bars[i], 100.f);
                ++n;
            }
        return n;
    }
};

TEST(LoadingScene, ZeroDurationDrawsTheFullBarAndHoldsItBeforeTheLoad) {
    LoadRun run(0);
    // "0%" and "100%" come in the first frame, which is drawn full; 0.2 s (12 frames) later the next scene loads.
    ASSERT_FALSE(run.drawn.empty());
    EXPECT_EQ(run.drawn.front(), "100%");
    EXPECT_GE(run.FullFrames(), 12);
    EXPECT_LE(run.FullFrames(), 13);
    EXPECT_EQ(run.FullFrames(), static_cast<int>(run.drawn.size()));
    EXPECT_EQ(run.loadFrame, run.FullFrames() + 1);
}

TEST(LoadingScene, LabelNeverGoesDownAndEndsAtHundred) {
    LoadRun run(3);
    ASSERT_GT(run.loadFrame, 0);
    int last = -1, changes = 0;
    for (const std::string& l : run.drawn) {
        ASSERT_FALSE(l.empty());
        int v = std::stoi(l);
        EXPECT_GE(v, last);
        if (v != last) ++changes;
        last = v;
    }
    EXPECT_GE(changes, 6);   // about 6 to 30 steps with the default 3 s
    EXPECT_LE(changes, 31);
    // The last frames before the next scene show the full bar and "100%" for about 0.2 s.
    EXPECT_EQ(run.drawn.back(), "100%");
    EXPECT_GE(run.FullFrames(), 12);
    EXPECT_LE(run.FullFrames(), 13);
    // The waits add up to exactly the duration plus the hold: within a frame per step's rounding of 3.2 s.
    EXPECT_GE(run.loadFrame, 192);
    EXPECT_LE(run.loadFrame, 192 + 32);
}

TEST(LoadingScene, ShownPercentRule) {
    engine::Random rng(5);
    EXPECT_EQ(LoadingScene::NextShownPercent(40, 43, rng), 43);
    EXPECT_EQ(LoadingScene::NextShownPercent(40, 45, rng), 45);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 500; ++i) {
        int v = LoadingScene::NextShownPercent(40, 60, rng);
        EXPECT_GE(v, 45);
        EXPECT_LE(v, 60);
        sawLow |= v == 45;
        sawHigh |= v == 60;
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

}  // namespace

namespace {

// Without a window (headless, where a screenshot is taken from the last frame built), the frame of the load keeps
// the loading scene's picture too: a run that quits as the next scene loads pictures what was last on screen.
TEST(LoadingScene, WithoutAWindowTheLastFrameBuiltIsTheLoadingOneUntilTheNextSceneStarts) {
    auto rt = testing_support::MakeRuntime(11);
    testing_support::LoadFixtureScene(*rt, R"({"objects": []})", "Next");
    testing_support::LoadFixtureScene(*rt, Scene(0), "Loading");
    auto* renderer = rt->GetService<engine::Renderer>();
    ASSERT_NE(renderer, nullptr);
    renderer->SetAlwaysBuild(true);
    auto label = [&] {
        for (const auto& c : renderer->LastFrame().Commands())
            if (auto* t = std::get_if<engine::TextCommand>(&c); t && !t->text.empty() && t->text.back() == '%')
                return t->text;
        return std::string();
    };
    int f = 0;
    while (rt->activeScene()->name() == "Loading" && ++f < 600) rt->Step();
    ASSERT_EQ(rt->activeScene()->name(), "Next");
    EXPECT_FALSE(rt->activeScene()->HasStepped());
    EXPECT_EQ(label(), "100%");
    rt->Step();
    EXPECT_TRUE(rt->activeScene()->HasStepped());
    EXPECT_EQ(label(), "");
}

}  // namespace
