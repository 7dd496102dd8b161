// SPDX-License-Identifier: MIT
#include "tests/support/Harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Scripts/Registry.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "engine/data/Loader.h"

namespace testing_support {

namespace {
// Builds runtimes and fixture scenes for tests, and wraps the folders, files and shell commands
// they use. Runtimes made here capture their log instead of echoing it, so tests can search it.
// Make loads an empty scene at once so that a live scene exists, while MakeGameRuntime loads the
// game data and leaves the choice of scene to its caller. Fixture scenes are built as a prototype,
// registered under their name and then loaded by that name.
std::unique_ptr<engine::Runtime> Make(uint64_t seed, bool withGame) {
    engine::BootOptions o;
    o.seed = seed;
    o.echoLog = false;
    o.captureLog = true;
    auto rt = engine::MakeRuntime(o, withGame ? game::RegisterGameTypes : nullptr);
    LoadFixtureScene(*rt, R"({"objects": []})", "Test");
    return rt;
}
}  // namespace

std::unique_ptr<engine::Runtime> MakeRuntime(uint64_t seed) { return Make(seed, true); }
std::unique_ptr<engine::Runtime> MakeEngineRuntime(uint64_t seed) { return Make(seed, false); }

std::unique_ptr<engine::Runtime> MakeGameRuntime(uint64_t seed, const std::string& saveDir) {
    engine::BootOptions o;
    o.seed = seed;
    o.echoLog = false;
    o.captureLog = true;
    o.saveDir = saveDir;
    auto rt = engine::MakeRuntime(o, game::RegisterGameTypes);
    // The data folder is read back from the runtime's options, since o leaves it at its default.
    engine::LoadGameData(*rt, rt->options().dataDir);
    return rt;
}

void LoadFixtureScene(engine::Runtime& rt, const std::string& sceneJson, const std::string& name) {
    auto proto = std::make_unique<engine::Scene>(rt, name, true);
    // Malformed JSON throws here, before the prototype is registered, so the live scene stays as
    // it was.
    engine::BuildSceneFromJson(rt, *proto, nlohmann::json::parse(sceneJson), name + ".json");
    rt.AddScenePrototype(name, std::move(proto));
    rt.LoadSceneNow(name);
}

void SeedFirstLobbyVisit(engine::Runtime& rt) {
    LoadFixtureScene(rt, R"({"objects": [{"name": "Lobby", "components": [
        {"type": "ArenaProgress", "matchesPerArena": [10]},
        {"type": "CardShop", "inventorUnlockPrices": [0, 0, 0, 0], "wizardUnlockPrices": [0, 0, 0, 0],
         "samuraiUnlockPrices": [0, 0, 0, 0], "upgradePriceBase": 0}]}]})",
                     "LobbyStart");
    // Both lookups rely on the scene text above, which must keep listing a CardShop and an
    // ArenaProgress.
    rt.activeScene()->FindObjectOfType<game::CardShop>()->EnsureDefaults_OnlyFirstUnlocked();
    rt.activeScene()->FindObjectOfType<game::ArenaProgress>()->EnsureProgressDefaults();
}

void Step(engine::Runtime& rt, int frames) {
    for (int i = 0; i < frames; ++i) rt.Step();
}

std::string TempDir(const std::string& name) {
    static int counter = 0;
    // There is no current test outside a running one, for example in global set-up; the name then
    // falls back to a plain word.
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
    // The process id keeps test processes running in parallel apart, and the counter separates
    // repeated calls with the same name within one process.
    std::filesystem::path p = std::filesystem::path(::testing::TempDir()) /
                              ("deckguard_" + test + "_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    // Process ids are reused, so a folder of the same name may be left from an earlier run.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int RunCommand(const std::string& command, std::string* output) {
    std::string cmd = command + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf{};
    std::string out;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // The pipe is read to its end first, because a command with much output would block on a full
    // pipe while pclose waits for it.
    int status = ::pclose(pipe);
    if (output) *output = out;
    // A shell ended by a signal has no exit code and gives -1, the same value as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
