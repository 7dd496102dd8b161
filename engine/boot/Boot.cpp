// SPDX-License-Identifier: MIT
#include "engine/boot/Boot.h"

#include <filesystem>

#include "engine/analytics/Analytics.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioOut.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/DataFolder.h"
#include "engine/physics/Physics2D.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/input/InputQueue.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {

// An installed program plays the data installed beside it; one in a build tree plays the source tree's data/,
// linked beside it. The browser's data is packed at one place of its file system.
std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    return "/data";
#else
    return FindDataDir(ProgramFile());
#endif
}

// Makes the engine's enums, records and components known to the registry under string names. The
// enum values are listed by hand, so a new AnimProperty or alignment value needs its own pair
// here. A registered name can differ from the C++ one: Animator::UpdateMode becomes
// "AnimatorUpdateMode".
void RegisterEngineTypes(TypeRegistry& r) {
    RegisterPhysicsTypes(r);
    RegisterTweenTypes(r);
    r.RegisterEnum<HAlign>("HAlign", {{"Left", HAlign::Left}, {"Center", HAlign::Center}, {"Right", HAlign::Right}});
    r.RegisterEnum<VAlign>("VAlign", {{"Top", VAlign::Top}, {"Middle", VAlign::Middle}, {"Bottom", VAlign::Bottom}});
    r.RegisterRecord<Material>("Material");
    r.RegisterAssetFile<Material>("material", "materials.json");
    r.RegisterEnum<AnimProperty>("AnimProperty", {{"Position", AnimProperty::Position},
                                                  {"Rotation", AnimProperty::Rotation},
                                                  {"Scale", AnimProperty::Scale},
                                                  {"Active", AnimProperty::Active},
                                                  {"Sprite", AnimProperty::Sprite}});
    r.RegisterEnum<Animator::UpdateMode>("AnimatorUpdateMode", {{"Normal", Animator::UpdateMode::Normal},
                                                                {"UnscaledTime", Animator::UpdateMode::UnscaledTime}});
    r.RegisterRecord<AnimKey>("AnimKey");
    r.RegisterRecord<AnimTrack>("AnimTrack");
    r.RegisterRecord<AnimClip>("AnimClip");
    r.RegisterComponent<Animator>("Animator");
    r.RegisterComponent<AudioSource>("AudioSource");
    r.RegisterComponent<Camera>("Camera");
    r.RegisterComponent<SpriteRenderer>("SpriteRenderer");
    r.RegisterComponent<WorldText>("WorldText");
    r.RegisterComponent<ParticleEffect>("ParticleEffect");
    RegisterUiTypes(r);
}

Backends HeadlessBackends() {
    // Each call builds new objects, so two runtimes made this way share no clock, sound record,
    // input queue or text measurer.
    Backends b;
    b.clock = std::make_shared<FixedClock>();
    b.audio = std::make_shared<RecordingAudioOut>();
    b.input = std::make_shared<InputQueue>();
    b.text = std::make_shared<FallbackTextMeasurer>();
    return b;
}

std::unique_ptr<Runtime> MakeRuntime(const BootOptions& options, const std::function<void(TypeRegistry&)>& registerGame) {
    RuntimeOptions ro;
    ro.seed = options.seed;
    // The default folder is looked up only when none was given, so an explicit dataDir skips that
    // search.
    ro.dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    ro.saveDir = options.saveDir;
    // The runtime starts on the headless backends whatever the options say; nothing later in this
    // function replaces them.
    std::unique_ptr<Runtime> rt(new Runtime(ro, HeadlessBackends()));
    // The echo and capture settings come before the log file, the store and the analytics, so they
    // already apply to what those write to this log while being set up.
    rt->log().SetEcho(options.echoLog);
    rt->log().SetEchoLevel(options.echoFrom);
    rt->log().SetCapture(options.captureLog);
    // The log file is open before the store: what the store finds on opening (a damaged file) is in it too.
    if (!options.logFile.empty() && !rt->log().OpenFile(options.logFile)) return nullptr;
    rt->_prefs = std::make_shared<Prefs>(rt->log(), options.saveDir,
                                         options.rollbackJournal ? Prefs::Journal::Rollback : Prefs::Journal::WriteAhead);
    // An empty saveDir selects the in-memory analytics even when stateDir is set, so a run without
    // a save folder writes no analytics file. Otherwise stateDir wins over saveDir: with saveDir
    // "save" and stateDir "state" the file is state/analytics.jsonl, and with an empty stateDir it
    // is save/analytics.jsonl.
    if (options.memoryAnalytics || options.saveDir.empty()) {
        rt->_analytics = std::make_shared<MemoryAnalytics>();
    } else {
        const std::string& folder = options.stateDir.empty() ? options.saveDir : options.stateDir;
        auto path = (std::filesystem::path(folder) / "analytics.jsonl").string();
        rt->_analytics = std::make_shared<JsonLinesAnalytics>(rt->log(), path);
    }
    // The store is checkpointed on a scene change and again on quit. Both callbacks hold a plain
    // pointer and do not keep the store alive, so _prefs must not be replaced or released while
    // either can still fire.
    rt->_engineListeners.push_back(rt->onSceneChange.Subscribe([p = rt->_prefs.get()] { p->Checkpoint(); }));
    rt->_engineListeners.push_back(rt->onQuit.Subscribe([p = rt->_prefs.get()] { p->Checkpoint(); }));
    RegisterEngineTypes(rt->registry());
    // The game's types come second, so registerGame can count on the engine's being registered
    // already. An empty function is skipped, which gives a runtime with the engine's types alone.
    if (registerGame) registerGame(rt->registry());
    // Services, in frame order within each step; an object that goes stops its routines and tweens before its
    // contacts end.
    rt->AddService(std::make_unique<Routines>(*rt));
    rt->AddService(std::make_unique<Tweens>(*rt));
    rt->AddService(std::make_unique<Physics2D>());
    rt->AddService(std::make_unique<AnimationSystem>(*rt));
    rt->AddService(std::make_unique<Renderer>(*rt));
    rt->_ui = &AddUiServices(*rt);  // after the Renderer: it paints the canvases over the world
    return rt;
}

}  // namespace engine
