#include "engine/core/Boot.h"

#include <filesystem>

#include "engine/analytics/Analytics.h"
#include "engine/prefs/Prefs.h"

namespace engine {

std::string DefaultDataDir() { return DECKGUARD_DATA_DIR; }

void RegisterEngineTypes(TypeRegistry&) {}

std::unique_ptr<Runtime> MakeRuntime(const BootOptions& options, const std::function<void(TypeRegistry&)>& registerGame) {
    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    ro.saveDir = options.saveDir;
    auto rt = std::make_unique<Runtime>(ro);
    rt->log().SetEcho(options.echoLog);
    rt->log().SetCapture(options.captureLog);
    auto& prefs = rt->Provide(std::make_shared<Prefs>(rt->log(), options.saveDir));
    if (options.memoryAnalytics || options.saveDir.empty()) {
        rt->Provide<Analytics>(std::make_shared<MemoryAnalytics>());
    } else {
        auto path = (std::filesystem::path(options.saveDir) / "analytics.jsonl").string();
        rt->Provide<Analytics>(std::make_shared<JsonLinesAnalytics>(rt->log(), path));
    }
    rt->onSceneChange = [p = &prefs] { p->Checkpoint(); };
    RegisterEngineTypes(rt->registry());
    if (registerGame) registerGame(rt->registry());
    return rt;
}

}  // namespace engine
