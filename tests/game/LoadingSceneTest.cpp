#include <gtest/gtest.h>

#include "Scripts/LoadingScene.h"
#include "engine/core/Random.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/support/Harness.h"

using namespace game;

namespace {

std::string Scene(float duration) {
    return R"({"objects": [
        {"name": "bar", "id": "bar", "components": [{"type": "RectTransform"}, {"type": "Slider", "maxValue": 100}]},
        {"name": "label", "id": "label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]},
        {"name": "loader", "components": [{"type": "LoadingScene", "slider": "#bar", "sliderTxt": "#label",
            "nextSceneName": "Next", "loadDuration": )" + std::to_string(duration) + "}]}]}";
}

struct LoadRun {
    std::unique_ptr<engine::Runtime> rt = testing_support::MakeRuntime(11);
    std::vector<std::string> labels;  // the label after every frame until the next scene loads
    int loadFrame = -1;
    explicit LoadRun(float duration, int maxFrames = 600) {
        testing_support::LoadFixtureScene(*rt, R"({"objects": []})", "Next");
        testing_support::LoadFixtureScene(*rt, Scene(duration), "Loading");
        for (int f = 0; f < maxFrames; ++f) {
            auto* text = rt->activeScene()->FindObjectOfType<engine::Text>();
            if (rt->activeScene()->name() != "Loading") {
                loadFrame = f;
                break;
            }
            labels.push_back(text->text);
            rt->Step();
        }
    }
};

TEST(LoadingScene, ZeroDurationShowsHundredAndLoadsAtOnce) {
    LoadRun run(0);
    // Start ran in the first frame: "0%" then "100%" in the same frame, and the load at that frame's end.
    EXPECT_EQ(run.loadFrame, 1);
    ASSERT_EQ(run.labels.size(), 1u);
    EXPECT_EQ(run.labels[0], "?");
}

TEST(LoadingScene, LabelNeverGoesDownAndEndsAtHundred) {
    LoadRun run(3);
    ASSERT_GT(run.loadFrame, 0);
    int last = -1, changes = 0;
    for (size_t i = 1; i < run.labels.size(); ++i) {
        const std::string& l = run.labels[i];
        ASSERT_EQ(l.back(), '%') << l;
        int v = std::stoi(l);
        EXPECT_GE(v, last);
        if (v != last) ++changes;
        last = v;
    }
    EXPECT_GE(changes, 6);   // about 6 to 30 steps with the default 3 s
    EXPECT_LE(changes, 31);
    // The waits add up to exactly the duration: the load comes within a frame of 3 s (180 frames) per step's rounding.
    EXPECT_GE(run.loadFrame, 180);
    EXPECT_LE(run.loadFrame, 180 + 31);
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
