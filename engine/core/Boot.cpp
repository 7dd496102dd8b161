/*
 * Puts a Runtime together from options, with its store and analytics passed in through Provide.
 * Logging is set up first, then the store and the sink, then the types, and last the renderer and
 * the user interface, which paint in that order.
 */
#include "engine/core/Boot.h"

#include <filesystem>

#include "engine/analytics/Analytics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/ui/UiTypes.h"

namespace engine {

std::string DefaultDataDir() { return DECKGUARD_DATA_DIR; }

void RegisterEngineTypes(TypeRegistry& r) {
    r.RegisterEnum<HAlign>("HAlign", {{"Left", HAlign::Left}, {"Center", HAlign::Center}, {"Right", HAlign::Right}});
    r.RegisterEnum<VAlign>("VAlign", {{"Top", VAlign::Top}, {"Middle", VAlign::Middle}, {"Bottom", VAlign::Bottom}});
    r.RegisterRecord<Material>("Material");
    r.RegisterAssetFile<Material>("material", "materials.json");
    r.RegisterComponent<Camera>("Camera");
    r.RegisterComponent<SpriteRenderer>("SpriteRenderer");
    r.RegisterComponent<WorldText>("WorldText");
    r.RegisterComponent<ParticleEffect>("ParticleEffect");
    RegisterUiTypes(r);
}

std::unique_ptr<Runtime> MakeRuntime(const BootOptions& options, const std::function<void(TypeRegistry&)>& registerGame) {
    RuntimeOptions ro;
    ro.seed = options.seed;
    ro.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    ro.saveDir = options.saveDir;
    auto rt = std::make_unique<Runtime>(ro);
    rt->log().SetEcho(options.echoLog);
    rt->log().SetCapture(options.captureLog);
    // Provide hands back a reference to the store, which the scene-change callback below needs.
    auto& prefs = rt->Provide(std::make_shared<Prefs>(rt->log(), options.saveDir));
    // Naming Analytics explicitly provides either sink under the shared base type, so users of it
    // need not know which one was chosen. Without a save folder there is nowhere to put the file,
    // hence the memory sink.
    if (options.memoryAnalytics || options.saveDir.empty()) {
        rt->Provide<Analytics>(std::make_shared<MemoryAnalytics>());
    } else {
        auto path = (std::filesystem::path(options.saveDir) / "analytics.jsonl").string();
        rt->Provide<Analytics>(std::make_shared<JsonLinesAnalytics>(rt->log(), path));
    }
    // Captures the address of the store itself, not of the local reference, so the callback still
    // works after this function has returned.
    rt->onSceneChange = [p = &prefs] { p->Checkpoint(); };
    RegisterEngineTypes(rt->registry());
    if (registerGame) registerGame(rt->registry());
    // Services, in frame order within each step.
    rt->AddService(std::make_unique<Renderer>(*rt));
    AddUiServices(*rt);  // after the Renderer: it paints the canvases over the world
    return rt;
}

}  // namespace engine
