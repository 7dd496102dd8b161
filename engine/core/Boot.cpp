#include "engine/core/Boot.h"

#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {

std::string DefaultDataDir() { return DECKGUARD_DATA_DIR; }

void RegisterEngineTypes(TypeRegistry& registry) { RegisterTweenTypes(registry); }

std::unique_ptr<Runtime> MakeRuntime(const BootOptions& options, const std::function<void(TypeRegistry&)>& registerGame) {
    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    ro.saveDir = options.saveDir;
    auto rt = std::make_unique<Runtime>(ro);
    rt->AddService(std::make_unique<Routines>(*rt));
    rt->AddService(std::make_unique<Tweens>(*rt));
    rt->log().SetEcho(options.echoLog);
    rt->log().SetCapture(options.captureLog);
    RegisterEngineTypes(rt->registry());
    if (registerGame) registerGame(rt->registry());
    return rt;
}

}  // namespace engine
