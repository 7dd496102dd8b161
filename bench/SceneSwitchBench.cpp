// SPDX-License-Identifier: MIT
// Scene switches in a 540x960 window (needs a display: run under Xvfb with DISPLAY set): the lobby, then a battle,
// then the lobby again, as a player goes. Each iteration starts a fresh program state (runtime, window, picture
// cache), so every switch draws its pictures for the first time. A frame is timed from its start to the present
// call, the present itself excluded (Xvfb's software GL makes it slow); the counters are the slowest frame of the
// load and the four frames after it, in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/sdl/Platform.h"
#include "engine/sdl/PlatformBackends.h"
#include "tests/support/Harness.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Draws into the window, notes the time, then shows the frame.
class TimedPresenter : public engine::Presenter {
public:
    TimedPresenter(engine::Platform& platform, Clock::time_point& drawn) : _platform(platform), _drawn(drawn) {}
    void Present(const engine::DrawList& list) override {
        _platform.Draw(list);
        _drawn = Clock::now();
        _platform.Show(list);
    }

private:
    engine::Platform& _platform;
    Clock::time_point& _drawn;
};

void BM_SceneSwitchWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY (run under Xvfb: Xvfb :22 & DISPLAY=:22 bin/bench ...)");
        return;
    }
    double worstToLobby = 0, worstToGame = 0, worstBackToLobby = 0;
    for (auto _ : state) {
        const auto save = std::filesystem::temp_directory_path() / "deckguard-bench-switch";
        std::filesystem::remove_all(save);
        std::filesystem::create_directories(save);
        auto rt = testing_support::MakeGameRuntime(3, save.string());
        engine::PlatformOptions po;
        po.dataDir = rt->options().dataDir;
        po.audio = false;
        std::shared_ptr<engine::Platform> platform = engine::Platform::Create(po, rt->log());
        if (!platform) {
            state.SkipWithError("cannot open a window");
            return;
        }
        // The window's presenter and text metrics; the fixed 1/60 s clock stays, so every run plays the same frames.
        Clock::time_point frameStart, presentCall;
        engine::Backends backends = engine::PlatformBackends(platform);
        backends.clock = nullptr;
        backends.audio = nullptr;
        backends.presenter = std::make_shared<TimedPresenter>(*platform, presentCall);
        rt->Plug(std::move(backends));
        // The slowest of the frames from the one that loads the scene to four after it.
        auto switchTo = [&](const char* scene) {
            rt->LoadScene(scene);
            double worst = 0;
            for (int i = 0; i < 5; ++i) {
                frameStart = Clock::now();
                rt->Step();
                worst = std::max(worst, std::chrono::duration<double, std::milli>(presentCall - frameStart).count());
            }
            return worst;
        };
        worstToLobby = std::max(worstToLobby, switchTo("Lobby"));
        testing_support::Step(*rt, 30);
        worstToGame = std::max(worstToGame, switchTo("Game"));
        testing_support::Step(*rt, 120);
        worstBackToLobby = std::max(worstBackToLobby, switchTo("Lobby"));
        rt.reset();
        platform.reset();
        std::filesystem::remove_all(save);
    }
    state.counters["worst_ms_first_lobby"] = worstToLobby;
    state.counters["worst_ms_to_battle"] = worstToGame;
    state.counters["worst_ms_back_to_lobby"] = worstBackToLobby;
}
BENCHMARK(BM_SceneSwitchWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
