// SPDX-License-Identifier: MIT
#pragma once
// The tween library: eased animation of a transform, an anchored position or a plain value, on scaled or real time.
//
// Every tween has a target object; it is started on the runtime's Tweens service and configured through the
// returned handle, whose setters chain:
//
//     _yBobTweenId = Tweens::Of(*this).MoveLocalY(*body, up, halfTime)
//                        .SetEase(Ease::InOutSine)
//                        .OnStart([this] { SquashUp(); })
//                        .OnComplete([this] { BobDown(); })
//                        .Id();
//     Tweens::Of(*this).Cancel(_yBobTweenId);          // never runs OnComplete; -1 or a finished id does nothing
//     Tweens::Of(*this).Cancel(*panel);                // every tween whose target is the panel, value tweens too
//     Tweens::Of(*this).Value(*panel, 0.f, 1.f, 0.5f, [g](float a) { g->alpha = a; }).SetIgnoreTimeScale(true);
//     Tweens::Of(*this).Scale(*go, up, 0.5f).SetEase(Ease::InOutSine).PingPong();   // back and forth forever
//
// Timing: a tween counts its time from the moment it is created, on the scaled clock or (SetIgnoreTimeScale) the
// real one; its first update is in the tween pass of the next frame. So a tween and a routine wait of the same length
// begun in the same frame end in the same frame (the routine resumes first, then the tween reaches its end value),
// and a chain of tweens, each started from the previous one's completion, loses no time. After its delay it starts (the
// start value of a transform tween is read then, and OnStart runs), then each update applies the eased value and runs
// OnUpdate. When the last pass ends it applies the exact end value, runs OnUpdate and then OnComplete. A tween of
// duration 0 completes on its first update after its delay, whatever its loop settings. Repeat(n) runs n passes from
// the start each time; PingPong(n) runs n passes alternating forward and back (n = Tween::Forever: never completes).
// Ids come from a counter, so an id is never reused; -1 means none.
//
// Ownership: a tween on a destroyed target ends silently, and no callback runs once its target is gone. A callback
// may start tweens (they first update in the next frame) and cancel any tween, itself included. An exception
// escaping a callback is logged at error level and ends that tween.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {

class Component;
class GameObject;
class Tweens;
class TypeRegistry;

/// The easing curves. Data names are the member names in the "easeInOutSine" style: "linear", "easeInQuad",
/// "easeOutQuad", "easeInOutQuad", ... "easeInOutElastic".
// clang-format off
enum class Ease : uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
};
// clang-format on

/// The eased progress for a linear progress t (clamped to 0..1): exactly 0 at t = 0 and 1 at t = 1. Back and Elastic
/// overshoot in between; Back uses the overshoot 1.70158.
float Evaluate(Ease ease, float t);
/// The data name of a curve ("easeOutBounce").
const char* EaseName(Ease ease);
/// Reads a data name; false (and ease untouched) for an unknown one.
bool ParseEase(std::string_view name, Ease& ease);
/// Registers the Ease enumeration for data under the names above.
void RegisterTweenTypes(TypeRegistry& registry);

/// A handle to a started tween for configuring it; every setter returns the handle, and does nothing once the tween
/// has ended or when the handle is empty.
class Tween {
public:
    static constexpr int Forever = -1;

    /// An empty handle (id -1).
    Tween() = default;
    /// The tween's id, -1 for an empty handle.
    int Id() const { return _id; }
    /// The easing curve (linear by default).
    Tween& SetEase(Ease ease);
    /// Seconds (on the tween's clock) before it starts.
    Tween& SetDelay(float seconds);
    /// True: counts real time, so it runs on while the time scale is 0.
    Tween& SetIgnoreTimeScale(bool ignore = true);
    /// Plays `passes` passes, each from the start value to the end value (Forever: never completes).
    Tween& Repeat(int passes = Forever);
    /// Plays `passes` passes, alternately forward and back (2 = there and back; Forever: never completes).
    Tween& PingPong(int passes = Forever);
    /// Runs once when the tween starts (after its delay).
    Tween& OnStart(std::function<void()> fn);
    /// Runs after every update of the value.
    Tween& OnUpdate(std::function<void()> fn);
    /// Runs once after the end value is applied; never when the tween is cancelled or its target goes.
    Tween& OnComplete(std::function<void()> fn);
    /// True while the tween has neither completed nor been cancelled.
    bool IsRunning() const;
    /// Cancels the tween without running OnComplete.
    void Cancel();

private:
    friend class Tweens;
    Tween(Tweens* owner, int id) : _owner(owner), _id(id) {}
    /// Applies `change` to the tween's state while it is going; the handle either way.
    template <class F>
    Tween& Edit(F&& change);
    Tweens* _owner = nullptr;
    int _id = -1;
};

/// How the tween library reads and writes a user-interface element's anchored position (installed by the UI).
struct AnchoredAccess {
    /// The element's anchored position in pixels; nullopt when the object has no rectangle transform.
    std::function<std::optional<Vec2>(GameObject&)> get;
    std::function<void(GameObject&, Vec2)> set;
};

/// The tween service: advances every tween once per frame, after the routines and animation players.
class Tweens : public Service {
public:
    /// A tween service for this runtime (Boot adds it in frame order).
    explicit Tweens(Runtime& runtime);
    /// Drops every tween left without running callbacks.
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    /// The runtime's tween service (a logic error if the runtime was built without one).
    static Tweens& Of(Runtime& runtime);
    /// The tween service of a component's runtime.
    static Tweens& Of(const Component& component);

    // Transform tweens: the start value is the target's own value when the tween starts.
    /// World position to `to` (world units) over `seconds`.
    Tween Move(GameObject& target, Vec3 to, float seconds);
    /// Local position to `to` (world units, relative to the parent) over `seconds`.
    Tween MoveLocal(GameObject& target, Vec3 to, float seconds);
    /// Local y to `y` over `seconds`; local x and z are left as they are each frame.
    Tween MoveLocalY(GameObject& target, float y, float seconds);
    /// Local scale to `to` over `seconds`.
    Tween Scale(GameObject& target, Vec3 to, float seconds);
    /// Local Z rotation to `degrees` over `seconds` (no wrapping: -28 to 62 turns through 90 degrees).
    Tween RotateZ(GameObject& target, float degrees, float seconds);
    /// Local Z rotation by `degrees` from its value at the start over `seconds` (a repeated +360 spins for ever).
    Tween RotateZBy(GameObject& target, float degrees, float seconds);
    /// Anchored position (pixels) to `to` over `seconds`, through the installed AnchoredAccess; without one, an error
    /// is logged and the tween runs its callbacks but moves nothing.
    Tween AnchoredPosition(GameObject& target, Vec2 to, float seconds);
    /// Anchored position (pixels) to `to` over `seconds`, read and written through the given pair.
    Tween AnchoredPosition(GameObject& target, Vec2 to, float seconds, std::function<Vec2()> get,
                           std::function<void(Vec2)> set);

    // Value tweens: from `from` to `to` over `seconds`, onValue called with each new value; the target is the object
    // the value belongs to (cancelling by target reaches the tween, and it ends with the target).
    /// A float value.
    Tween Value(GameObject& target, float from, float to, float seconds, std::function<void(float)> onValue);
    /// A 2D value.
    Tween Value(GameObject& target, Vec2 from, Vec2 to, float seconds, std::function<void(Vec2)> onValue);
    /// A 3D value.
    Tween Value(GameObject& target, Vec3 from, Vec3 to, float seconds, std::function<void(Vec3)> onValue);
    /// A colour, channel by channel.
    Tween Value(GameObject& target, Color from, Color to, float seconds, std::function<void(Color)> onValue);

    /// A handle to a running tween by id (an empty handle for -1 or an ended tween).
    Tween Get(int id);
    /// Cancels one tween without running its OnComplete; -1, unknown and ended ids do nothing.
    void Cancel(int id);
    /// Cancels every tween whose target is this object, without running their OnComplete.
    void Cancel(const GameObject& target);
    /// True while the tween has neither completed nor been cancelled.
    bool IsTweening(int id) const;
    /// True while any tween has this target.
    bool IsTweening(const GameObject& target) const;
    /// Number of running tweens.
    size_t Count() const { return _running; }

    /// Installs how anchored positions are read and written (the UI does this at start-up).
    void SetAnchoredAccess(AnchoredAccess access) { _anchored = std::move(access); }

    /// Frame step 8: advances every tween made before this frame and runs its callbacks, in id order.
    void OnTweens() override;
    /// Ends the tweens of the object that goes, silently.
    void OnObjectDestroying(GameObject& go) override;

private:
    friend class Tween;
    enum class Kind : uint8_t { Position, LocalPosition, LocalY, Scale, RotationZ, RotationZBy, Anchored, Custom };
    struct V4 {
        float x = 0, y = 0, z = 0, w = 0;
    };
    struct State {
        int id = -1;
        Ref<GameObject> target;
        uint64_t targetKey = 0;
        Kind kind = Kind::Custom;
        Ease ease = Ease::Linear;
        bool ignoreTimeScale = false;
        bool pingPong = false;
        bool started = false;
        bool done = false;
        bool readsStart = true;  // the start value is read from the target when the tween starts
        bool inert = false;      // moves nothing (an anchored tween on an object without a rectangle)
        int passes = 1;
        float duration = 0;
        float delay = 0;
        double startScaled = 0;
        double startUnscaled = 0;
        int64_t createdFrame = 0;
        V4 from, to;
        std::function<V4()> read;              // Custom kinds that read their start value
        std::function<void(const V4&)> apply;  // Custom kinds
        std::function<void()> onStart, onUpdate, onComplete;
    };

    Tween Add(GameObject& target, Kind kind, V4 to, float seconds);
    State* Find(int id);
    const State* Find(int id) const;
    void Step(State& t);
    void ReadStart(State& t, GameObject& go);
    void Apply(State& t, GameObject& go, float eased);
    void End(State& t);
    void Fail(State& t, const char* what);

    Runtime& _runtime;
    std::vector<State> _tweens;    // id order; never reallocated during the pass (new tweens wait in _incoming)
    std::vector<State> _incoming;  // made since the last pass began, id order
    std::unordered_map<uint64_t, int> _perTarget;  // running tweens per target object
    AnchoredAccess _anchored;
    int _nextId = 0;
    size_t _running = 0;
    bool _reportedNoAnchored = false;
};

}  // namespace engine
