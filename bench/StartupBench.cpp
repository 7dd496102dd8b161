// SPDX-License-Identifier: MIT
// How fast the game gets going and plays: a whole first level headless (as times faster than real time), reading
// the data, loading each scene, the program's start-up to its first drawn frame (headless with a screenshot, and in
// a window when there is a display), and the balance simulator's battles per second on one core.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/AutoPlayer.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/battle/UIManager.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

/// Runs the game's program with these arguments (output thrown away); its exit code, or -1.
int RunProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv{DECKGUARD_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, raw[0], &files, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    if (err != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A fresh, empty save folder for one run of the program.
std::string FreshSave(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("deckguard-bench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

bool BoardShowing(const engine::Ref<engine::GameObject>& board) { return board.get() && board->activeSelf(); }

void BM_FirstLevelHeadless(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    int won = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        // A first-run save, the built-in player, the battle scene at level 0: from the hero pick to the end board.
        auto rt = testing_support::MakeGameRuntime(seed++);
        rt->log().SetCapture(false);
        game::CardKeys::EnsureFirstRunCards(rt->prefs(), game::HeroCards::LobbyTable(rt->assets()));
        rt->AddService(std::make_unique<game::AutoPlayer>(*rt, game::AutoPlayer::Policy::First));
        const auto t0 = Clock::now();
        rt->LoadSceneNow("Game");
        auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
        int frames = 0;
        while (frames < 60 * 60 * 20 && !BoardShowing(ui->winBoard) && !BoardShowing(ui->loseBoard)) {
            rt->Step();
            ++frames;
        }
        const double wall = Since(t0);
        won += BoardShowing(ui->winBoard);
        state.SetIterationTime(wall);
        wallSeconds += wall;
        gameSeconds += frames / 60.0;
    }
    state.counters["game_seconds"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = gameSeconds / wallSeconds;
    state.counters["won"] = won;
}
BENCHMARK(BM_FirstLevelHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadGameData(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(testing_support::MakeGameRuntime(1));
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

/// Loading a scene and its first frame (where its objects start).
void BM_LoadScene(benchmark::State& state, const char* scene) {
    auto rt = testing_support::MakeGameRuntime(1);
    rt->log().SetCapture(false);
    game::CardKeys::EnsureFirstRunCards(rt->prefs(), game::HeroCards::LobbyTable(rt->assets()));
    for (auto _ : state) {
        rt->LoadSceneNow(scene);
        rt->Step();
    }
}
BENCHMARK_CAPTURE(BM_LoadScene, Loading, "Loading")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, Lobby, "Lobby")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadScene, Game, "Game")->Unit(benchmark::kMillisecond);

/// The program from its start to the end of its first frame, drawn into a screenshot headless.
void BM_StartupHeadlessScreenshot(benchmark::State& state) {
    const std::string save = FreshSave("startup-headless");
    const std::string png = save + "/first.png";
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (RunProgram({"--headless", "--frames", "1", "--screenshot", png, "--save-dir", save}) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(Since(t0));
    }
    fs::remove_all(save);
}
BENCHMARK(BM_StartupHeadlessScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// The same in a window (needs a display: run under Xvfb with DISPLAY set).
void BM_StartupWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY (run under Xvfb: Xvfb :21 & DISPLAY=:21 bin/bench ...)");
        return;
    }
    const std::string save = FreshSave("startup-window");
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (RunProgram({"--frames", "1", "--save-dir", save}) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(Since(t0));
    }
    fs::remove_all(save);
}
BENCHMARK(BM_StartupWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

/// The balance simulator on one core: every level of today's campaign, twice each, one battle process at a time.
void BM_SimulatorThroughput(benchmark::State& state) {
    int battles = 0;
    double wall = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (RunProgram({"--simulate", "--levels", "0-7", "--runs", "2", "--seed", "1", "--jobs", "1"}) != 0) {
            state.SkipWithError("the simulation failed");
            break;
        }
        const double seconds = Since(t0);
        state.SetIterationTime(seconds);
        wall += seconds;
        battles += 16;
    }
    state.counters["battles_per_s_per_core"] = wall > 0 ? battles / wall : 0;
}
BENCHMARK(BM_SimulatorThroughput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
