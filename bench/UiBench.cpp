// SPDX-License-Identifier: MIT
// Cost of the user interface per frame on a lobby-sized screen: a scrolled leaderboard of 100 rows, each a sliced
// image and three labels, laid out and painted, and a tap hit test.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/boot/Boot.h"
#include "engine/data/Loader.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"

namespace {

using nlohmann::json;

// Takes anchorMin, anchorMax and sizeDelta in that order, each as an x and y pair.
json Rect(std::initializer_list<float> amin, std::initializer_list<float> amax, std::initializer_list<float> size) {
    return {{"type", "RectTransform"}, {"anchorMin", amin}, {"anchorMax", amax}, {"sizeDelta", size}};
}

// Composes the tree from the inside out, as each parent's JSON copies its finished children:
// Canvas, View, Content, 100 rows and three labels a row, 403 objects in all.
std::unique_ptr<engine::Runtime> LeaderboardRuntime() {
    engine::BootOptions o;
    o.echoLog = false;
    auto rt = engine::MakeRuntime(o, nullptr);
    // The rows name a sprite asset, so the sprite kind is registered before the scene is built
    // from the JSON.
    engine::RegisterSpriteKind(rt->assets(), rt->options().dataDir);
    json rows = json::array();
    for (int i = 0; i < 100; ++i) {
        auto label = [](const std::string& text, const char* align) {
            return json{{"name", "Text"},
                        {"components", {Rect({0, 0}, {1, 1}, {-60, 0}),
                                        {{"type", "Text"}, {"text", text}, {"fontSize", 44}, {"hAlign", align}}}}};
        };
        // Row 0 reads "1", "Rival 0", "500" and row 99 reads "100", "Rival 99", "401", so the rows
        // don't all share the same texts.
        rows.push_back({{"name", "Row"},
                        {"components", {Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 110}),
                                        {{"type", "Image"}, {"sprite", "sprite:ui/row_bg"}, {"imageType", "Sliced"},
                                         {"border", 40}},
                                        {{"type", "Button"}}}},
                        {"children", {label(std::to_string(i + 1), "Left"), label("Rival " + std::to_string(i), "Center"),
                                      label(std::to_string(500 - i), "Right")}}});
    }
    // The id here is what "#content" in the view's ScrollRect refers to; change both together.
    // Rows of 110 with gaps of 12 add up to 12,188 units against a view of 1,200, so most of them
    // lie outside it.
    json content = {{"name", "Content"}, {"id", "content"},
                    {"components", {Rect({0, 1}, {1, 1}, {0, 0}), {{"type", "VerticalLayoutGroup"}, {"spacing", 12}}}},
                    {"children", rows}};
    json view = {{"name", "View"},
                 {"components", {Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {900, 1200}), {{"type", "Image"}, {"color", "#11152a"}},
                                 {{"type", "ScrollRect"}, {"content", "#content"}}}},
                 {"children", {content}}};
    json canvas = {{"name", "Canvas"},
                   {"components", {Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {1080, 1920}), {{"type", "Canvas"}}}},
                   {"children", {view}}};
    auto proto = std::make_unique<engine::Scene>(*rt, "Bench", true);
    engine::BuildSceneFromJson(*rt, *proto, json{{"objects", {canvas}}}, "bench.json");
    rt->AddScenePrototype("Bench", std::move(proto));
    rt->LoadSceneNow("Bench");
    return rt;
}

void BM_UiLayoutAndPaint100Rows(benchmark::State& state) {
    auto rt = LeaderboardRuntime();
    auto& ui = rt->ui();
    engine::DrawList list;
    for (auto _ : state) {
        // The list is reused, so it is emptied first; otherwise each iteration would paint on top
        // of the last one's entries.
        list.Clear();
        ui.Layout();
        ui.Paint(list);
        benchmark::DoNotOptimize(list.Size());
    }
}
BENCHMARK(BM_UiLayoutAndPaint100Rows);

void BM_UiRaycast100Rows(benchmark::State& state) {
    auto rt = LeaderboardRuntime();
    auto& ui = rt->ui();
    // Laid out once before the loop, so the hit test has rectangles to work on and is timed alone.
    ui.Layout();
    for (auto _ : state) benchmark::DoNotOptimize(ui.Raycast({540, 700}).object);
}
BENCHMARK(BM_UiRaycast100Rows);

// Times the whole Step(), so the figure includes the runtime's other work per frame, unlike the
// layout and paint benchmark above.
void BM_UiFullFrame100Rows(benchmark::State& state) {
    auto rt = LeaderboardRuntime();
    rt->GetService<engine::Renderer>()->SetAlwaysBuild(true);
    for (auto _ : state) rt->Step();
}
BENCHMARK(BM_UiFullFrame100Rows);

}  // namespace
