// SPDX-License-Identifier: MIT
// Frame cost of the software presenter at the default window size: sprites and labels as a busy battle has them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/sdl/Platform.h"

namespace {

const char* const kArt[] = {"platform/badge", "platform/green_square", "platform/two_tone", "platform/frame"};

std::unique_ptr<engine::Platform> MakePlatform(engine::Log& log) {
    log.SetEcho(false);
    log.SetCapture(true);
    engine::PlatformOptions o;
    o.window = false;
    o.width = 540;
    o.height = 960;
    o.audio = false;
    // The test art beside the data folder (the game's own art may not be drawn yet).
    o.dataDir = (std::filesystem::path(DECKGUARD_DATA_DIR).parent_path() / "tests" / "fixtures").string();
    return engine::Platform::Create(o, log);
}

/// 300 rotated, tinted sprites and 60 outlined labels; `frame` moves and turns them a little, and the first
/// `changingLabels` labels show `counter`, so they are rendered afresh each frame.
void BuildFrame(engine::DrawList& list, int frame, int changingLabels, int counter) {
    list.Clear();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(60, 1020), y(100, 1820), size(60, 140), turn(-180, 180), tone(0.6f, 1);
    for (int i = 0; i < 300; ++i) {
        float s = size(rng);
        engine::QuadCommand& q = list.AddImage(kArt[i % 4], {x(rng), y(rng) - frame * 0.5f}, {s, s * 0.8f},
                                               turn(rng) + frame * 2.0f, engine::Color(tone(rng), tone(rng), 1));
        if (i % 10 == 0) q.tint.a = 0.7f;
    }
    for (int i = 0; i < 60; ++i) {
        char text[48];
        if (i < changingLabels)
            std::snprintf(text, sizeof text, "Label %d %d", i, counter);
        else
            std::snprintf(text, sizeof text, "Label %d", i);
        engine::TextCommand& t = list.AddText(text, {x(rng), y(rng)}, 32 + (i % 4) * 8, engine::Color::White());
        t.outlineWidth = 4;
        t.outlineColor = engine::Color::Bytes(0x1b, 0x1f, 0x3b);
    }
}

void BM_PresentBattleFrame(benchmark::State& state) {
    engine::Log log;
    auto platform = MakePlatform(log);
    if (!platform) {
        state.SkipWithError("no platform");
        return;
    }
    engine::DrawList list;
    int frame = 0;
    BuildFrame(list, frame, 0, 0);
    platform->Present(list);  // warm the caches: art rasterized, labels rendered
    int changing = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ++frame;
        BuildFrame(list, frame % 8, changing, frame);
        platform->Present(list);
    }
    if (log.Count(engine::LogLevel::Warning) > 0) state.SkipWithError("test art missing: placeholders drawn");
}
BENCHMARK(BM_PresentBattleFrame)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_MeasureText(benchmark::State& state) {
    engine::Log log;
    auto platform = MakePlatform(log);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            platform->MeasureText("Summon the bees and hold the gate " + std::to_string(i++ % 50), 40, 400));
    }
}
BENCHMARK(BM_MeasureText);

}  // namespace
