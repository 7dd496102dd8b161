// SPDX-License-Identifier: MIT
#include "engine/core/Runtime.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// Drives one run of the game: it holds the backends, services and scenes, and moves them through
// each frame in a fixed order. StepLogic reads the clock once and runs one or more steps; each
// step updates the times, then alternates between the services and the live scene. Scenes are
// loaded by cloning a prototype, and LoadScene leaves only a request that the step under way, or
// the next one, carries out at its end.
Runtime::Runtime(RuntimeOptions options, Backends headless)
    : _options(std::move(options)),
      _backends(std::move(headless)),
      _random(_options.seed),
      _cosmetic(_options.seed ^ 0xC0FFEE5EEDull),
      _templates(std::make_unique<Scene>(*this, "templates", true)) {
    _assets.DeclareKind<GameObject>("template");
}

Runtime::~Runtime() {
    // The live scene goes first, while every service can still see its objects go.
    _active.reset();
    _prototypes.clear();
    _templates.reset();
}

void Runtime::Plug(Backends backends) {
    if (_plugged) throw std::logic_error("Runtime::Plug: the backends were already handed over");
    if (_time.frameCount > 0) throw std::logic_error("Runtime::Plug: the backends come before the first frame");
    _plugged = true;
    if (backends.clock) _backends.clock = std::move(backends.clock);
    if (backends.audio) _backends.audio = std::move(backends.audio);
    if (backends.input) _backends.input = std::move(backends.input);
    if (backends.presenter) _backends.presenter = std::move(backends.presenter);
    if (backends.text) _backends.text = std::move(backends.text);
    if (backends.owner) _backends.owner = std::move(backends.owner);
}

// A null clock becomes a FixedClock, so clock() still has something to refer to. After the swap
// the parameter holds the old clock, which is what goes back to the caller.
std::shared_ptr<Clock> Runtime::SwapClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<FixedClock>();
    std::swap(clock, _backends.clock);
    return clock;
}

void Runtime::AddScenePrototype(std::string name, std::unique_ptr<Scene> prototype) {
    // The size before the push is this scene's position in _sceneNames, which LoadScene(int)
    // relies on: the first prototype gets 0, the second 1.
    prototype->buildIndex = static_cast<int>(_sceneNames.size());
    _sceneNames.push_back(name);
    _prototypes[std::move(name)] = std::move(prototype);
}

bool Runtime::LoadScene(const std::string& name) {
    if (!_prototypes.count(name)) {
        _log.Error("Scene '" + name + "' is not in the build list");
        return false;
    }
    // Only one request is kept, so a later call before the load replaces this one.
    _pendingLoad = name;
    return true;
}

bool Runtime::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_sceneNames.size())) {
        _log.Error("Scene build index " + std::to_string(buildIndex) + " is out of range");
        return false;
    }
    return LoadScene(_sceneNames[buildIndex]);
}

bool Runtime::LoadSceneNow(const std::string& name) {
    if (!_prototypes.count(name)) {
        _log.Error("Scene '" + name + "' is not in the build list");
        return false;
    }
    DoLoad(name);
    return true;
}

void Runtime::DoLoad(std::string name) {
    _pendingLoad.clear();  // a load at once also answers a request still waiting
    if (_active) {
        // The objects go while _active is still set, so their OnDestroy hooks can still reach the
        // scene through activeScene().
        _active->DestroyAll();
        _active.reset();
    }
    onSceneChange.Invoke();
    Scene& proto = *_prototypes.at(name);
    _active = std::make_unique<Scene>(*this, name, false);
    _active->buildIndex = proto.buildIndex;
    std::vector<const GameObject*> roots(proto.Roots().begin(), proto.Roots().end());
    CopyContext ctx;
    auto copies = _active->CloneTrees(roots, nullptr, ctx);
    // Waking starts only when every root has been copied, so an Awake under the first root can
    // already find objects under the last.
    for (auto* r : copies) _active->Wake(*r);
    for (auto& s : _services) s->OnSceneLoaded(*_active);
}

void Runtime::NotifyDestroying(GameObject& go) {
    for (auto& s : _services) s->OnObjectDestroying(go);
}

void Runtime::NotifyReleased(GameObject& go) {
    for (auto& s : _services) s->OnObjectReleased(go);
}

void Runtime::Step() {
    StepLogic();
    StepDraw();
}

void Runtime::StepLogic() {
    // One delta serves all steps of the frame. With 0.02 s and two steps, frameTime grows by 0.02
    // but unscaledTime by 0.04.
    const float dt = _backends.clock->NextDelta();
    ++_time.frameCount;
    _time.frameTime += dt;
    // The count is read again before each step: a step that ends the fast part (a board opens and stops time,
    // the scene goes) ends the frame there. Stopped time takes one step a frame, so what runs on real time while
    // the game stands still (its boards) keeps the screen's pace.
    auto steps = [this] {
        return _time.timeScale > 0 ? std::clamp(_time.stepsPerFrame, 1, Time::kMaxStepsPerFrame) : 1;
    };
    // With stepsPerFrame at 2, a first step that sets timeScale to 0 makes steps() return 1, and 1
    // < 1 ends the loop.
    for (int step = 0; step == 0 || step < steps(); ++step) {
        RunStep(dt, step == 0);
        // A quit skips the frame's remaining steps, but the services still get their OnFrameEnd.
        if (_quit) break;
    }
    for (auto& s : _services) s->OnFrameEnd();
}

void Runtime::StepDraw() {
    for (auto& s : _services) s->OnDraw();
}

void Runtime::RunStep(float dt, bool withInput) {
    _time.unscaledDeltaTime = dt;
    _time.deltaTime = dt * _time.timeScale;
    _time.unscaledTime += dt;
    _time.time += _time.deltaTime;
    ++_time.stepCount;

    if (withInput)
        for (auto& s : _services) s->OnInput();
    if (_active) _active->RunStart();
    // Physics is left out while time stands still; the other passes run with a zero deltaTime.
    if (_time.deltaTime > 0)
        for (auto& s : _services) s->OnPhysics(_time.deltaTime);
    if (_active) _active->RunUpdate();
    for (auto& s : _services) s->OnRoutines();
    for (auto& s : _services) s->OnAnimation();
    for (auto& s : _services) s->OnTweens();
    if (_active) _active->RunLateUpdate();
    if (_active) _active->ProcessDestroys();
    // Loading destroys the live scene and replaces it, so it waits until this step's passes over
    // that scene have returned.
    if (!_pendingLoad.empty()) DoLoad(_pendingLoad);
}

}  // namespace engine
