// Deckguard in a browser: the same runtime and game as the desktop window, on the page's canvas.
// The page passes its address's query as arguments: ?seed=7&autoplay=random runs as --seed 7 --autoplay=random
// (the desktop's meanings; the other options have no place on a page).
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Scripts/AutoPlayer.h"
#include "Scripts/Registry.h"
#include "engine/audio/AudioOut.h"
#include "engine/core/Boot.h"
#include "engine/data/Loader.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/Platform.h"
#include "engine/sdl/PlatformSeams.h"
#include "engine/web/WebPage.h"

namespace {

struct PageOptions {
    uint64_t seed = 0;
    std::string autoplay;  // empty: a player plays; else first, random or climb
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

/// What lives as long as the page: the browser calls the frame loop long after main has returned.
struct Game {
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::Platform> platform;
    engine::RealClock* clock = nullptr;
    engine::InputQueue* input = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    PageOptions o;
    if (std::string why; !Parse(argc, argv, o, why)) {
        engine::WebPage::ShowError("deckguard: " + why);
        return 2;
    }
    static Game game;  // the page's callbacks reach it after main returns

    engine::BootOptions boot;
    boot.seed = o.seed;
    boot.dataDir = engine::WebPaths::data;
    engine::Log startLog;
    boot.saveDir = engine::WebPage::PrepareSaveDir(startLog) ? engine::WebPaths::save : "";
    game.runtime = engine::MakeRuntime(boot, game::RegisterGameTypes);
    engine::Runtime& rt = *game.runtime;
    try {
        engine::LoadGameData(rt, rt.options().dataDir);
    } catch (const engine::DataError& e) {
        engine::WebPage::ShowError(std::string("deckguard: bad data: ") + e.what());
        return 2;
    }

    game.platform = engine::WebPage::CreatePlatform(rt.log());
    if (!game.platform) {
        engine::WebPage::ShowError("deckguard: cannot start the canvas");
        return 1;
    }
    engine::Platform& platform = *game.platform;
    game.input = rt.Get<engine::InputQueue>();
    if (!game.input) game.input = &rt.Provide(std::make_shared<engine::InputQueue>());
    rt.Provide<engine::TextMeasurer>(std::make_shared<engine::PlatformTextMeasurer>(platform));
    rt.GetService<engine::Renderer>()->SetPresenter(
        [&platform](const engine::DrawList& list) { platform.Present(list); });
    auto clock = std::make_unique<engine::RealClock>(platform);
    game.clock = clock.get();
    rt.SetClock(std::move(clock));
    if (engine::AudioOut* audio = platform.Audio())
        rt.Provide<engine::AudioOut>(std::shared_ptr<engine::AudioOut>(audio, [](engine::AudioOut*) {}));
    if (!o.autoplay.empty()) {
        auto& player = rt.AddService(std::make_unique<game::AutoPlayer>(
            rt, o.autoplay == "random" ? game::AutoPlayer::Policy::Random : game::AutoPlayer::Policy::First));
        player.shopAfterWin = o.autoplay == "climb";
    }

    engine::WebPage::Attach(rt, platform);
    rt.LoadSceneNow("Loading");
    engine::WebPage::RunFrames([] {
        engine::Runtime& rt = *game.runtime;
        if (!game.platform->PollEvents(*game.input) || rt.QuitRequested()) {
            if (auto* prefs = rt.Get<engine::Prefs>()) prefs->Save();
            if (rt.onSceneChange) rt.onSceneChange();
            return false;
        }
        if (game.platform->IsSuspended()) {
            // The page lost focus or was hidden: the game waits; the time scale is never touched.
            game.clock->Restart();
            return true;
        }
        const double start = emscripten_get_now();
        rt.Step();
        engine::WebPage::NoteFrameTime(emscripten_get_now() - start);
        return true;
    });
    return 0;
}
