// SPDX-License-Identifier: MIT
#pragma once
// The runtime owns every service of one run of the game (no globals): log, random streams, clock, assets, scenes
// and the frame loop. Tests make a fresh one each, which also resets class-wide events.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Backends.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Assets.h"

namespace engine {

class Analytics;
class Prefs;
class UiSystem;
struct BootOptions;

/// Frame times: scaled delta = unscaled delta x time scale. A frame runs stepsPerFrame steps of the game, each
/// with the frame's delta: the input step, the services' end of frame and the draw run once per frame, everything
/// else (Start, physics, Update, routines, animation, tweens, LateUpdate, destroys) once per step. So a game that
/// asks for two steps runs exactly as two frames would, only drawn once.
struct Time {
    float deltaTime = 0;          // scaled seconds of this step
    float unscaledDeltaTime = 0;  // real seconds of this step
    float timeScale = 1;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // real seconds since start
    int64_t frameCount = 0;   // frames shown (what --frames and a recording count)
    int64_t stepCount = 0;    // steps run: a routine's or a tween's "next frame" is the next step
    /// Steps a frame runs, read before each step (the battle sets 2 while it runs at double speed); clamped to
    /// 1..kMaxStepsPerFrame, and 1 while the time scale is 0.
    int stepsPerFrame = 1;
    static constexpr int kMaxStepsPerFrame = 4;
    /// Real seconds shown on the screen since start: advances once per frame whatever the steps, for looks that
    /// keep the screen's own pace (a button's pulse) while the game runs faster.
    double frameTime = 0;
};

/// A service steps in its place of the frame order; the defaults do nothing.
class Service {
public:
    virtual ~Service() = default;
    virtual void OnInput() {}
    virtual void OnPhysics(float /*scaledDelta*/) {}
    virtual void OnRoutines() {}
    virtual void OnAnimation() {}
    virtual void OnTweens() {}
    /// The frame's rules are done (destroys and a scene load too) and it is not drawn yet: a built-in player reads
    /// the settled frame here and queues its taps for the next frame's input step.
    virtual void OnFrameEnd() {}
    virtual void OnDraw() {}
    /// An object is about to go: its routines, tweens and contacts end here, before its OnDisable.
    virtual void OnObjectDestroying(GameObject&) {}
    /// The object's hooks have run; release what backs it.
    virtual void OnObjectReleased(GameObject&) {}
    virtual void OnSceneLoaded(Scene&) {}
};

struct RuntimeOptions {
    uint64_t seed = 0;
    std::string dataDir;
    std::string saveDir;  // empty: progress in memory only
};

/// Made by MakeRuntime (engine/boot), which fills every part.
class Runtime {
public:
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const RuntimeOptions& options() const { return _options; }
    Log& log() { return _log; }
    /// The stream for every draw that can change a battle.
    Random& random() { return _random; }
    /// The stream for looks only (particles, jitter no rule reads).
    Random& cosmeticRandom() { return _cosmetic; }
    Time& time() { return _time; }
    World& world() { return _world; }
    TypeRegistry& registry() { return _registry; }
    AssetDb& assets() { return _assets; }
    const AssetDb& assets() const { return _assets; }
    /// Templates live here: inert, never awake.
    Scene& templates() { return *_templates; }

    // The platform's seams (see Backends) and the parts every runtime is built with: never null once made.
    /// Hands over a platform's backends, once, before the first frame: each slot given replaces the headless
    /// default, and the runtime keeps them (and their owner) until its last scene and service are gone. Throws
    /// std::logic_error when called twice or after the first frame.
    void Plug(Backends backends);
    Clock& clock() const { return *_backends.clock; }
    /// Swaps the clock (a replay sets the recorded frame times, a test its own step); returns the old one.
    std::shared_ptr<Clock> SwapClock(std::shared_ptr<Clock> clock);
    /// The sound output.
    AudioOut& audio() const { return *_backends.audio; }
    /// The pointer events waiting for the next frame's input step.
    InputQueue& input() const { return *_backends.input; }
    /// Where finished frames go; null headless (frames are built only on request).
    Presenter* presenter() const { return _backends.presenter.get(); }
    /// The font metrics of user-interface layout.
    const TextMeasurer& textMeasurer() const { return *_backends.text; }
    /// The saved-progress store.
    Prefs& prefs() const { return *_prefs; }
    /// Where the battles' started and finished events go.
    Analytics& analytics() const { return *_analytics; }
    /// The user-interface service.
    UiSystem& ui() const { return *_ui; }

    // Services.
    template <class T>
    T& AddService(std::unique_ptr<T> s) {
        T& ref = *s;
        _serviceByType[typeid(T)] = s.get();
        _services.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* GetService() const {
        auto it = _serviceByType.find(typeid(T));
        return it == _serviceByType.end() ? nullptr : static_cast<T*>(it->second);
    }
    const std::vector<std::unique_ptr<Service>>& services() const { return _services; }
    /// Holds a plain object for the run (the game's own singletons, the loaded build list); the runtime's own
    /// parts have their typed accessors above instead.
    template <class T>
    T& Provide(std::shared_ptr<T> p) {
        static_assert(!IsOwnPart<T>, "the runtime's own parts come with MakeRuntime or Plug; read them with prefs(), "
                                     "analytics(), audio(), input(), textMeasurer(), ui()");
        T& ref = *p;
        _provided[typeid(T)] = std::move(p);
        return ref;
    }
    template <class T>
    T* Get() const {
        static_assert(!IsOwnPart<T>, "read the runtime's own parts with prefs(), analytics(), audio(), input(), "
                                     "textMeasurer(), ui()");
        auto it = _provided.find(typeid(T));
        return it == _provided.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    /// A class-wide event named by a tag type whose member type Event is engine::Event<...>.
    template <class Tag>
    typename Tag::Event& ClassEvent() {
        auto& slot = _classEvents[typeid(Tag)];
        if (!slot) slot = std::make_shared<typename Tag::Event>(&_log);
        return *static_cast<typename Tag::Event*>(slot.get());
    }

    // Scenes.
    /// Registers a scene prototype (built once from data at start-up) under its name and build index.
    void AddScenePrototype(std::string name, std::unique_ptr<Scene> prototype);
    const std::vector<std::string>& SceneNames() const { return _sceneNames; }
    /// The inert prototype a scene is loaded from (what its file builds), or null for an unknown name.
    const Scene* ScenePrototype(const std::string& name) const {
        auto it = _prototypes.find(name);
        return it == _prototypes.end() ? nullptr : it->second.get();
    }
    /// The live scene (never null after the first load).
    Scene* activeScene() const { return _active.get(); }
    /// Asks for a scene to load at the end of this frame. False for an unknown name.
    bool LoadScene(const std::string& name);
    bool LoadScene(int buildIndex);
    /// Loads a scene at once (start-up, tests).
    bool LoadSceneNow(const std::string& name);
    /// Raised at every scene change, before the next scene is built (the store checkpoints there).
    Event<> onSceneChange{&_log};
    /// Raised once when the run ends, after the last frame (the store checkpoints there too).
    Event<> onQuit{&_log};

    // The frame loop.
    /// One frame in the fixed order: clock, input, then stepsPerFrame steps of Start, physics, Update, routines,
    /// animation, tweens, LateUpdate, destroys and scene load; then the services' OnFrameEnd, and the draw.
    void Step();
    /// Step in its two halves: everything up to and including the end of the frame, then the draw (a frame report
    /// times them apart). Step() is StepLogic() then StepDraw().
    void StepLogic();
    void StepDraw();
    void RequestQuit() { _quit = true; }
    bool QuitRequested() const { return _quit; }
    /// The services' per-object teardown, in destruction order (used by scenes).
    void NotifyDestroying(GameObject& go);
    void NotifyReleased(GameObject& go);

private:
    friend std::unique_ptr<Runtime> MakeRuntime(const BootOptions&, const std::function<void(TypeRegistry&)>&);
    /// Every slot of the headless backends filled.
    Runtime(RuntimeOptions options, Backends headless);
    template <class T>
    static constexpr bool IsOwnPart = std::is_same_v<T, Prefs> || std::is_same_v<T, Analytics> ||
                                      std::is_same_v<T, AudioOut> || std::is_same_v<T, InputQueue> ||
                                      std::is_same_v<T, TextMeasurer> || std::is_same_v<T, Presenter> ||
                                      std::is_same_v<T, Clock>;

    /// Takes the name by value: it may be the request slot, which is cleared here.
    void DoLoad(std::string name);
    /// One step of the frame (dt: the frame's real seconds).
    void RunStep(float dt, bool withInput);

    RuntimeOptions _options;
    Log _log;
    // Declared before everything that can reach them, so they go last.
    Backends _backends;
    bool _plugged = false;
    std::shared_ptr<Prefs> _prefs;
    /// The engine's own listeners of onSceneChange and onQuit (the store's checkpoints).
    std::vector<Subscription> _engineListeners;
    std::shared_ptr<Analytics> _analytics;
    UiSystem* _ui = nullptr;
    Random _random;
    Random _cosmetic;
    Time _time;
    World _world;
    TypeRegistry _registry;
    AssetDb _assets;
    std::vector<std::unique_ptr<Service>> _services;
    std::unordered_map<std::type_index, Service*> _serviceByType;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _provided;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _classEvents;
    std::unique_ptr<Scene> _templates;
    std::unordered_map<std::string, std::unique_ptr<Scene>> _prototypes;
    std::vector<std::string> _sceneNames;
    std::unique_ptr<Scene> _active;
    std::string _pendingLoad;
    bool _quit = false;
};

}  // namespace engine
