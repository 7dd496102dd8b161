// SPDX-License-Identifier: MIT
// Deckguard: the command line. Runs the game in a window, or headless for tests, simulation and benchmarks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "Scripts/AutoPlayer.h"
#include "app/Manual.h"
#include "app/Quitting.h"
#include "app/FrameLoop.h"
#include "app/FrameReport.h"
#include "app/RunChecks.h"
#include "app/CardPower.h"
#include "app/SaveFolders.h"
#include "app/Simulator.h"
#include "app/StartOptions.h"
#include "app/WindowSettings.h"
#include "engine/prefs/Prefs.h"
#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/InputQueue.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/Platform.h"
#include "engine/sdl/PlatformBackends.h"
#include "engine/sdl/TextRenderer.h"

namespace {

struct Options {
    std::string scene = "Loading";
    bool sceneGiven = false;
    bool headless = false;
    std::optional<long long> frames;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string saveDir;
    std::string dataDir;
    std::string autoplay;
    std::string screenshot;
    std::string font;
    std::string logFile;
    std::string frameReport;
    bool verbose = false;
    app::RunChecks checks;
    app::StartOptions start;
};

// Takes the whole string or nothing: "12x" fails because end stops at the x, and an out-of-range
// value fails through errno, which strtoll sets but does not clear. The empty string needs its own
// test, since end would already stand on the terminator. A minus sign is accepted, so callers
// check the sign themselves.
bool ParseNumber(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

/// Parses argv; returns an exit code when the program should stop at once.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "deckguard: %s\n%s\n", why.c_str(), app::kTryHelp);
        return std::optional<int>(2);
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool hasInline = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        auto next = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if ((a == "--help" && !hasInline) || a == "-h") {
            std::fputs(app::HelpText().c_str(), stdout);
            return 0;
        } else if ((a == "--version" && !hasInline) || a == "-V") {
            std::printf("deckguard %s\n", DECKGUARD_VERSION);
            return 0;
        } else if (a == "--headless" && !hasInline) {
            o.headless = true;
        } else if (a == "--verbose" && !hasInline) {
            o.verbose = true;
        } else if (a == "--autoplay") {
            o.autoplay = hasInline ? value : "first";
            if (o.autoplay != "first" && o.autoplay != "random" && o.autoplay != "climb" && o.autoplay != "spread")
                return bad("--autoplay takes first, random, climb or spread");
        } else if (a == "--scene" || a == "--save-dir" || a == "--data-dir" || a == "--screenshot" || a == "--font" ||
                   a == "--log" || a == "--frame-report") {
            std::string v;
            if (!next(v) || v.empty()) return bad(a + " needs a value");
            if (a == "--scene") o.scene = v, o.sceneGiven = true;
            else if (a == "--save-dir") o.saveDir = v;
            else if (a == "--data-dir") o.dataDir = v;
            else if (a == "--screenshot") o.screenshot = v;
            else if (a == "--font") o.font = v;
            else if (a == "--frame-report") o.frameReport = v;
            else o.logFile = v;
        } else if (a == "--frames" || a == "--seed") {
            std::string v;
            long long n = 0;
            if (!next(v) || !ParseNumber(v, n) || n < 0) return bad(a + " needs a whole number from 0 to 9223372036854775807");
            if (a == "--frames") o.frames = n;
            else {
                o.seed = static_cast<uint64_t>(n);
                o.seedGiven = true;
            }
        } else if (std::string why; o.checks.Parse(a, hasInline, next, why)) {
            if (!why.empty()) return bad(why);
        } else if (std::string why; o.start.Parse(a, hasInline, next, why)) {
            if (!why.empty()) return bad(why);
        } else {
            return bad("unknown option " + std::string(argv[i]));
        }
    }
    return std::nullopt;
}

/// The screenshot is written and the font read only once the game runs: a bad path is refused before the first
/// frame, with exit 2 like any other bad argument, instead of after the whole run.
std::optional<int> CheckLateFiles(const Options& o) {
    if (!o.screenshot.empty()) {
        if (std::string why = app::ScreenshotPathProblem(o.screenshot); !why.empty()) {
            std::fprintf(stderr, "deckguard: cannot write the screenshot %s: %s\n", o.screenshot.c_str(), why.c_str());
            return 2;
        }
    }
    if (!o.font.empty()) {
        if (std::string why = engine::TextRenderer::FontProblem(o.font); !why.empty()) {
            std::fprintf(stderr, "deckguard: cannot use the font %s: %s\n", o.font.c_str(), why.c_str());
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace

/// One run of the game from a command line: the program itself, and each battle of a simulator worker.
static int Play(int argc, char** argv) {
    Options o;
    if (auto code = Parse(argc, argv, o)) return *code;
    if (auto code = CheckLateFiles(o)) return *code;
    app::CatchQuitSignals();
    const bool saveDirGiven = !o.saveDir.empty();
    std::string noFolder;
    const std::optional<app::SaveFolders> folders = app::ChooseSaveFolders(o.saveDir, std::getenv, noFolder);
    if (!folders) {
        std::fprintf(stderr, "deckguard: %s\n", noFolder.c_str());
        return 2;
    }
    o.saveDir = folders->progress;

    engine::BootOptions boot;
    boot.seed = o.seed;
    boot.dataDir = o.dataDir;
    boot.saveDir = o.saveDir;
    boot.stateDir = folders->state;
    if (auto code = o.checks.Prepare(boot, o.scene, o.frames, o.autoplay, saveDirGiven)) return *code;
    // The game's info lines are its developers' trace: a player's terminal shows what went wrong, the --log file
    // and --verbose show everything.
    if (!o.verbose) boot.echoFrom = engine::LogLevel::Warning;
    boot.logFile = o.logFile;
    std::unique_ptr<engine::Runtime> rt = engine::MakeRuntime(boot, game::RegisterGameTypes);
    if (!rt) {
        std::fprintf(stderr, "deckguard: cannot open log file %s\n", o.logFile.c_str());
        return 2;
    }
    if (rt->prefs().InUseElsewhere()) {
        std::fprintf(stderr, "deckguard: another copy of the game is using the save folder %s\n", o.saveDir.c_str());
        return 1;
    }
    app::MoveOldStateFiles(*folders, rt->log());
    try {
        engine::LoadGameData(*rt, rt->options().dataDir);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "deckguard: bad data: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        // Every fault in the data should be a DataError; anything else still stops the start with its reason.
        std::fprintf(stderr, "deckguard: bad data in %s: %s\n", rt->options().dataDir.c_str(), e.what());
        return 2;
    }
    if (std::string why = o.start.Apply(*rt); !why.empty()) {
        std::fprintf(stderr, "deckguard: %s\n", why.c_str());
        return 2;
    }
    if (o.start.StartsBattle()) o.scene = "Game";
    const auto& scenes = rt->SceneNames();
    // The lobby's play button loads "Game" and the battle's boards load "Lobby": a build list without them could
    // never be played through.
    for (const char* needed : {"Lobby", "Game"})
        if (std::find(scenes.begin(), scenes.end(), needed) == scenes.end()) {
            std::fprintf(stderr, "deckguard: bad data: %s: /scenes: expected the scene %s, which the game loads by name\n",
                         (std::filesystem::path(rt->options().dataDir) / "scenes" / "build.json").string().c_str(),
                         needed);
            return 2;
        }
    if (std::find(scenes.begin(), scenes.end(), o.scene) == scenes.end()) {
        std::string list;
        for (auto& n : scenes) list += (list.empty() ? "" : ", ") + n;
        if (o.sceneGiven || o.scene != "Loading")
            std::fprintf(stderr, "deckguard: unknown scene %s (the build list has %s)\n", o.scene.c_str(), list.c_str());
        else
            std::fprintf(stderr, "deckguard: bad data: %s: /scenes: expected the first scene %s among %s\n",
                         (std::filesystem::path(rt->options().dataDir) / "scenes" / "build.json").string().c_str(),
                         o.scene.c_str(), list.c_str());
        return 2;
    }

    // SDL starts only for a window or a screenshot.
    const bool windowed = !o.headless;
    std::shared_ptr<engine::Platform> platform;
    if (windowed || !o.screenshot.empty()) {
        engine::PlatformOptions po;
        po.window = windowed;
        po.dataDir = rt->options().dataDir;
        po.fontPath = o.font;
        po.audio = windowed;
        if (windowed) {
            po.place = app::LoadWindowPlace(folders->state, rt->log());
            po.fitDisplay = !po.place;
            po.smoothText = true;
        }
        std::string noDisplay;
        platform = engine::Platform::Create(po, rt->log(), &noDisplay);
        if (!platform && !noDisplay.empty()) {
            // Nothing was shown, so nothing of the window is remembered: window.json stays as it was.
            std::fprintf(stderr, "deckguard: %s\n", noDisplay.c_str());
            return 1;
        }
        if (!platform) {
            std::fprintf(stderr, "deckguard: cannot start the %s\n", windowed ? "window" : "offscreen renderer");
            return 1;
        }
        // The runtime owns the platform from here on: tearing it down still runs the last scene's OnDisable and
        // OnDestroy hooks, which may play a sound or measure a text, and the platform goes only after them.
        rt->Plug(engine::PlatformBackends(platform));
    }
    engine::InputQueue* input = &rt->input();
    auto* renderer = rt->GetService<engine::Renderer>();
    // Headless, a screenshot pictures the last frame as a window would have shown it: a run that ends as the next
    // scene loads (--battles, --until-level) pictures the board it left, not that scene before it started.
    if (!windowed && !o.screenshot.empty()) renderer->SetAlwaysBuild(true);

    if (!o.autoplay.empty()) {
        auto& player = rt->AddService(std::make_unique<game::AutoPlayer>(
            *rt, o.autoplay == "random"   ? game::AutoPlayer::Policy::Random
                 : o.autoplay == "spread" ? game::AutoPlayer::Policy::Spread
                                          : game::AutoPlayer::Policy::First));
        player.shopAfterWin = o.autoplay == "climb" || o.autoplay == "spread";
    }
    if (auto code = o.checks.Start(*rt, *input, o.scene, windowed)) return *code;
    app::FrameReport report;
    if (!o.frameReport.empty())
        if (std::string why; !report.Open(o.frameReport, why)) {
            std::fprintf(stderr, "deckguard: cannot write the frame report %s: %s\n", o.frameReport.c_str(),
                         why.c_str());
            return 2;
        }
    // From here a quit signal ends the loop with the quit-time save; before, it ends the start at once.
    app::SetFrameLoopRunning(true);
    rt->LoadSceneNow(o.scene);
    app::FrameLoop loop(*rt, o.checks, platform.get(), windowed);
    loop.LimitFrames(o.frames);
    loop.WaitWhileAway(100);
    loop.ReportTo(&report);
    // A quit signal is read between turns: the loop then ends as a quit does, with the quit-time save.
    while (!app::QuitSignalled() && loop.Next() != app::FrameLoop::Turn::Ended) continue;

    int code = loop.Finish();
    if (windowed) app::SaveWindowPlace(folders->state, platform->Place(), rt->log());
    if (report.IsOpen() && !report.Close()) {
        std::fprintf(stderr, "deckguard: cannot write the frame report %s\n", o.frameReport.c_str());
        code = 1;
    }
    if (!o.screenshot.empty()) {
        if (!windowed) {
            const engine::Scene* scene = rt->activeScene();
            const bool unstarted = scene && !scene->HasStepped() && !renderer->LastFrame().Commands().empty();
            platform->Present(unstarted ? renderer->LastFrame() : renderer->BuildNow());
        }
        if (!platform->SaveScreenshot(o.screenshot)) code = 1;
    }
    loop.Close();
    return code;
}

int main(int argc, char** argv) {
    if (app::Simulator::IsWorker(argc, argv)) return app::Simulator::Worker(Play);
    if (app::CardPower::Asked(argc, argv)) return app::CardPower::Main(argc, argv);
    if (app::Simulator::Asked(argc, argv)) return app::Simulator::Main(argc, argv);
    return Play(argc, argv);
}
