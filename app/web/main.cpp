// SPDX-License-Identifier: MIT
// Deckguard in a browser: the same runtime and game as the desktop window, on the page's canvas.
// The page passes the game's own options from its address as arguments: ?seed=7&autoplay=random runs as --seed 7
// --autoplay=random, ?verbose as --verbose (the desktop's meanings); the page ignores every other parameter.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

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
};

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

}  // namespace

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
    boot.saveDir = engine::WebPage::PrepareSaveDir(startLog) ? engine::WebPaths::save : "";
    boot.rollbackJournal = true;  // progress.db alone holds every save: the page copies that folder to IndexedDB
    runtime = engine::MakeRuntime(boot, game::RegisterGameTypes);
    engine::Runtime& rt = *runtime;
    // The console shows warnings and errors; INFO lines too with ?verbose.
    rt.log().SetEchoLevel(o.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    engine::WebPage::KeepSaves(rt);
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

    engine::WebPage::Attach(rt, *platform);
    rt.LoadSceneNow("Loading");
    engine::WebPage::RunFrames([] {
        engine::Runtime& rt = *runtime;
        if (!platform->PollEvents(rt.input()) || rt.QuitRequested()) {
            // Whatever the last scene wrote but did not save yet is kept on the way out.
            rt.prefs().Save();
            rt.onQuit.Invoke();
            return false;
        }
        if (platform->IsSuspended()) {
            // The page lost focus or was hidden: the game waits; the time scale is never touched.
            rt.clock().Resume();
            return true;
        }
        const double start = emscripten_get_now();
        engine::WebPage::UpdateNotices(rt);
        rt.Step();
        engine::WebPage::NoteFrameTime(emscripten_get_now() - start);
        return true;
    });
    return 0;
}
