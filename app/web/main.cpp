// SPDX-License-Identifier: MIT
// Deckguard in a browser: the same runtime and game as the desktop window, on the page's canvas.
// The page passes the game's own options from its address as arguments: ?seed=7&autoplay=random runs as --seed 7
// --autoplay=random, ?verbose as --verbose (the desktop's meanings); the page ignores every other parameter but
// ?replay=URL: the page fetches that recording into /replay/run.jsonl and passes --replay with that path; the run
// then plays it in a store of its own, which is thrown away with the page.
//
// Every other run is recorded, as the desktop's --record does, into /save/recordings (kept in browser storage with
// the progress, the last few runs): Module.recording() hands the current one back with its end line, for a
// download a player can send with a bug.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/RunChecks.h"

#include "Scripts/AutoPlayer.h"
#include "Scripts/Registry.h"
#include "engine/boot/Boot.h"
#include "engine/core/Log.h"
#include "engine/data/Loader.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdl/Platform.h"
#include "engine/sdl/PlatformBackends.h"
#include "engine/web/WebPage.h"

namespace {

struct PageOptions {
    uint64_t seed = 0;
    std::string autoplay;  // empty: a player plays; else first, random or climb
    bool verbose = false;  // every log line in the console, INFO too (?verbose)
    std::string replay;    // a recording to play, in the page's file system
};

constexpr const char* kReplaySave = "/replay-save";      // a replay's own store, in memory only
constexpr const char* kRecordings = "/save/recordings";  // the page's recordings, in browser storage
constexpr size_t kKeptRecordings = 5;     // the current run and the four before it
constexpr double kReplaySliceMs = 12;      // a replay's share of each animation frame

/// The few options a page address may carry; anything else is refused with the reason.
bool Parse(int argc, char** argv, PageOptions& o, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            const long long n = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || n < 0) return why = "--seed needs a whole number of at least 0", false;
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--autoplay" || a == "--autoplay=first") {
            o.autoplay = "first";
        } else if (a == "--autoplay=random" || a == "--autoplay=climb") {
            o.autoplay = a.substr(a.find('=') + 1);
        } else if (a == "--replay" && i + 1 < argc) {
            o.replay = argv[++i];
        } else {
            return why = "unknown option " + a, false;
        }
    }
    return true;
}

/// The runtime lives as long as the page: the browser calls the frame loop long after main has returned. The
/// runtime owns the platform (its backends' owner), so the canvas and the sound device outlive every scene.
std::unique_ptr<engine::Runtime> runtime;
std::shared_ptr<engine::Platform> platform;  // also held here for the loop's events
app::RunChecks checks;
std::unique_ptr<app::FrameLoop> loop;   // the desktop's frame loop, a turn per animation frame
std::optional<long long> replayFrames;  // a replay: the frames it plays
std::string replayResult;               // its state-hash line once it has ended
std::string reply;                      // the last text handed to the page
bool saveAsked = false;                 // the settings' SAVE was tapped: the recording goes out after the frame

/// A new recording's path in the recordings folder, after removing all but the newest few before it (names sort by
/// the time they were made).
std::string NextRecording(engine::Log& log) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(kRecordings, ec);
    if (ec) {
        log.Warning(std::string("cannot make ") + kRecordings + ": " + ec.message() + "; this run is not recorded");
        return "";
    }
    std::vector<fs::path> old;
    for (const auto& e : fs::directory_iterator(kRecordings, ec))
        if (e.path().extension() == ".jsonl") old.push_back(e.path());
    std::sort(old.begin(), old.end());
    for (size_t i = 0; i + (kKeptRecordings - 1) < old.size(); ++i) fs::remove(old[i], ec);
    char name[64];
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
    std::snprintf(name, sizeof name, "run-%013lld.jsonl", ms);
    return std::string(kRecordings) + "/" + name;
}

/// The run is over (the game quit, or a replay has played all its frames): the desktop's quit-time save and end of
/// a run. A replay's hash line is the page's answer, and a replay that ended elsewhere than its recording says so in
/// place of the game.
void EndRun() {
    const int code = loop->Finish();
    if (checks.replaying()) {
        replayResult = checks.hashLine();
        if (code != 0) engine::WebPage::ShowError(app::RunChecks::Refusal());
    }
    loop->Close();
}

}  // namespace

extern "C" {
/// The replay's "state-hash ..." line once it has ended, "" before (and when the page plays no replay).
EMSCRIPTEN_KEEPALIVE const char* deckguard_replay_result() { return replayResult.c_str(); }

/// The current run's recording as a file, with an end line at the frame the game stands at: "" when the run is not
/// recorded (a replay, or no storage for it).
EMSCRIPTEN_KEEPALIVE const char* deckguard_recording() {
    reply.clear();
    if (!runtime || !checks.writer()) return reply.c_str();
    std::ifstream in(checks.recordPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    reply = text.str();
    if (reply.empty()) return reply.c_str();
    // A run that has ended wrote its own end line.
    if (!loop || !loop->finished())
        reply += engine::ReplayEndLine(runtime->time().frameCount, app::RunChecks::StateHashOf(*runtime)) + "\n";
    return reply.c_str();
}
}

int main(int argc, char** argv) {
    PageOptions o;
    if (std::string why; !Parse(argc, argv, o, why)) {
        engine::WebPage::ShowError("deckguard: " + why);
        return 2;
    }
    engine::BootOptions boot;
    boot.seed = o.seed;
    boot.dataDir = engine::WebPaths::data;
    engine::Log startLog;
    startLog.SetEchoLevel(o.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    std::string scene = "Loading";
    if (!o.replay.empty()) {
        // The replay's store: a folder of its own in memory, never the player's progress in /save.
        std::error_code ec;
        std::filesystem::remove_all(kReplaySave, ec);
        std::filesystem::create_directories(kReplaySave, ec);
        boot.saveDir = kReplaySave;
        std::string unused;
        checks.Parse("--replay", false, [&](std::string& v) { return v = o.replay, true; }, unused);
        if (checks.Prepare(boot, scene, replayFrames, o.autoplay, true)) {
            engine::WebPage::ShowError(app::RunChecks::Refusal());
            return 2;
        }
    } else {
        boot.saveDir = engine::WebPage::PrepareSaveDir(startLog) ? engine::WebPaths::save : "";
    }
    boot.rollbackJournal = true;  // progress.db alone holds every save: the page copies that folder to IndexedDB
    runtime = engine::MakeRuntime(boot, game::RegisterGameTypes);
    engine::Runtime& rt = *runtime;
    // The console shows warnings and errors; INFO lines too with ?verbose.
    rt.log().SetEchoLevel(o.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    // A replay keeps no saves and tells the lobby nothing about the page (no notices): it plays as the desktop does.
    if (o.replay.empty()) engine::WebPage::KeepSaves(rt);
    try {
        engine::LoadGameData(rt, rt.options().dataDir);
    } catch (const engine::DataError& e) {
        engine::WebPage::ShowError(std::string("deckguard: bad data: ") + e.what());
        return 2;
    } catch (const std::exception& e) {
        engine::WebPage::ShowError(std::string("deckguard: bad data in ") + rt.options().dataDir + ": " + e.what());
        return 2;
    }

    platform = engine::WebPage::CreatePlatform(rt.log());
    if (!platform) {
        engine::WebPage::ShowError("deckguard: cannot start the canvas");
        return 1;
    }
    rt.Plug(engine::PlatformBackends(platform));
    if (!o.autoplay.empty()) {
        auto& player = rt.AddService(std::make_unique<game::AutoPlayer>(
            rt, o.autoplay == "random" ? game::AutoPlayer::Policy::Random : game::AutoPlayer::Policy::First));
        player.shopAfterWin = o.autoplay == "climb";
    }

    // A run with a player (or the built-in one on a fixed seed) is recorded, as long as the page keeps storage.
    if (o.replay.empty() && o.autoplay != "random" && !boot.saveDir.empty() && rt.prefs().IsPersistent()) {
        const std::string path = NextRecording(rt.log());
        std::string unused;
        if (!path.empty()) checks.Parse("--record", false, [&](std::string& v) { return v = path, true; }, unused);
    }
    if (checks.Start(rt, rt.input(), scene, true)) {
        engine::WebPage::ShowError(app::RunChecks::Refusal());
        return 2;
    }
    // The settings' "Last run" entry: the download is made between frames, so its end line is a whole frame's.
    if (checks.writer()) rt.Provide(std::make_shared<engine::RunRecordingSaver>(engine::RunRecordingSaver{[] {
        saveAsked = true;
        return true;
    }}));
    engine::WebPage::Attach(rt, *platform);
    rt.LoadSceneNow(scene);
    loop = std::make_unique<app::FrameLoop>(rt, checks, platform.get(), true);
    loop->LimitFrames(replayFrames);
    engine::WebPage::RunFrames([] {
        engine::Runtime& rt = *runtime;
        if (!replayFrames) engine::WebPage::UpdateNotices(rt);
        // A replay runs on its recorded clock, not the screen's: it plays as many frames as fit in most of an
        // animation frame and draws the last of them (drawing decides nothing: a headless run draws nothing), so
        // a long run replays in a fraction of its time.
        const double start = emscripten_get_now();
        const auto turn = replayFrames ? loop->Next([start] { return emscripten_get_now() - start < kReplaySliceMs; })
                                       : loop->Next();
        if (turn == app::FrameLoop::Turn::Ran && !replayFrames) {
            engine::WebPage::NoteFrameTime(loop->lastFrameMs());
            if (saveAsked) {
                saveAsked = false;
                EM_ASM({ if (Module["saveRecording"]) Module["saveRecording"](); });
            }
        }
        if (turn == app::FrameLoop::Turn::Ended || loop->Over()) {
            EndRun();
            return false;
        }
        return true;
    });
    return 0;
}
