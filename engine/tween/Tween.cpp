// SPDX-License-Identifier: MIT
// The tweens: the handle a caller keeps, and the service that starts, advances, ends and cancels them (the easing
// curves are in Ease.cpp).
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/routine/Elapsed.h"

namespace engine {

// Handle --------------------------------------------------------------------------------------------------------

template <class F>
Tween& Tween::Edit(F&& change) {
    // The handle holds only an owner and an id, so the state is looked up on each call. Once the
    // tween has ended the change is dropped, and the chain of setters still goes on.
    if (_owner)
        if (auto* s = _owner->Find(_id)) change(*s);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    return Edit([&](auto& s) { s.ease = ease; });
}

Tween& Tween::SetDelay(float seconds) {
    // The delay counts from the tween's creation, not from this call. Negative values and NaN
    // become 0, since std::max keeps its first argument when the comparison fails.
    return Edit([&](auto& s) { s.delay = std::max(0.f, seconds); });
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    // Can be switched after creation because Add records the start on both clocks.
    return Edit([&](auto& s) { s.ignoreTimeScale = ignore; });
}

Tween& Tween::Repeat(int passes) {
    return Edit([&](auto& s) {
        // Zero counts as one pass. The last call of Repeat and PingPong wins, as both set the
        // count and the direction mode.
        s.passes = passes < 0 ? Forever : std::max(passes, 1);
        s.pingPong = false;
    });
}

Tween& Tween::PingPong(int passes) {
    return Edit([&](auto& s) {
        // Each direction is a pass of the full duration: 2 passes of 0.5 s go there and back in 1
        // s.
        s.passes = passes < 0 ? Forever : std::max(passes, 1);
        s.pingPong = true;
    });
}

Tween& Tween::OnStart(std::function<void()> fn) {
    // Has no effect once the tween has started, because Step takes this callback a single time.
    return Edit([&](auto& s) { s.onStart = std::move(fn); });
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    return Edit([&](auto& s) { s.onUpdate = std::move(fn); });
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    // Runs only when the tween reaches its end, not when it is cancelled, loses its target or
    // fails.
    return Edit([&](auto& s) { s.onComplete = std::move(fn); });
}

// Also true while the tween is still waiting out its delay.
bool Tween::IsRunning() const { return _owner && _owner->IsTweening(_id); }

void Tween::Cancel() {
    if (_owner) _owner->Cancel(_id);
}

// Service -------------------------------------------------------------------------------------------------------

namespace {

// Does not clamp t, so curves that overshoot carry on past the end: from 10 to 20 at t = 1.1 gives
// 21.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

/// Calls a callback stored in a tween from a local, so the callback may replace or cancel its own tween.
template <class F, class... A>
void CallStored(F& slot, A&&... args) {
    F fn = std::move(slot);
    // A moved-from std::function may hold anything, so the slot is emptied explicitly; the test
    // below can then tell whether the callback installed a replacement, which must not be
    // overwritten.
    slot = nullptr;
    fn(std::forward<A>(args)...);
    if (!slot) slot = std::move(fn);
}

}  // namespace

Tweens::Tweens(Runtime& runtime) : _runtime(runtime) {}
Tweens::~Tweens() = default;

Tweens& Tweens::Of(Runtime& runtime) {
    auto* t = runtime.GetService<Tweens>();
    if (!t) throw std::logic_error("the runtime has no tween service");
    return *t;
}

Tweens& Tweens::Of(const Component& component) { return Of(component.runtime()); }

// Common entry for every kind of tween: records the goal and the clocks, but reads nothing from
// the target yet, since the start value is taken when the delay is over. Returns an empty handle
// for a target in a template.
Tween Tweens::Add(GameObject& target, Kind kind, V4 to, float seconds) {
    if (target.IsInert()) {
        _runtime.log().Error("[Tweens] cannot tween '" + target.name() + "': it is in a template");
        return {};
    }
    const Time& time = _runtime.time();
    State s;
    s.id = ++_nextId;  // ids are never reused in a run, so a stale id cancels nothing
    s.target = &target;
    s.targetKey = target.Key();
    s.kind = kind;
    s.to = to;
    // NaN and infinite durations become 0, which makes the tween jump to its end on its first
    // step.
    s.duration = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    s.startScaled = time.time;
    s.startUnscaled = time.unscaledTime;
    s.createdFrame = time.stepCount;
    // Counts the tweens of this target that have not ended; End takes the count down again, so
    // each added state must end through it.
    ++_perTarget[s.targetKey];
    // Kept apart from _tweens because a callback may add a tween while OnTweens is walking that
    // list.
    _incoming.push_back(std::move(s));
    ++_running;
    return Tween(this, _nextId);
}

Tween Tweens::Move(GameObject& target, Vec3 to, float seconds) {
    return Add(target, Kind::Position, {to.x, to.y, to.z, 0}, seconds);
}

Tween Tweens::MoveLocal(GameObject& target, Vec3 to, float seconds) {
    return Add(target, Kind::LocalPosition, {to.x, to.y, to.z, 0}, seconds);
}

Tween Tweens::MoveLocalY(GameObject& target, float y, float seconds) {
    return Add(target, Kind::LocalY, {y, 0, 0, 0}, seconds);
}

Tween Tweens::Scale(GameObject& target, Vec3 to, float seconds) {
    return Add(target, Kind::Scale, {to.x, to.y, to.z, 0}, seconds);
}

Tween Tweens::RotateZ(GameObject& target, float degrees, float seconds) {
    return Add(target, Kind::RotationZ, {degrees, 0, 0, 0}, seconds);
}

Tween Tweens::RotateZBy(GameObject& target, float degrees, float seconds) {
    return Add(target, Kind::RotationZBy, {degrees, 0, 0, 0}, seconds);
}

Tween Tweens::AnchoredPosition(GameObject& target, Vec2 to, float seconds) {
    // The tween is added even without the access: ReadStart marks it inert, so it moves nothing
    // but still runs its time and calls its callbacks.
    if ((!_anchored.get || !_anchored.set) && !_reportedNoAnchored) {
        _reportedNoAnchored = true;  // once: a burst of coins would repeat it forty times
        _runtime.log().Error("[Tweens] no anchored-position access is installed; anchored tweens such as the one on '" +
                             target.name() + "' move nothing");
    }
    return Add(target, Kind::Anchored, {to.x, to.y, 0, 0}, seconds);
}

// Carries its own access as a Custom tween, so it does not use the installed one. The getter is
// called when the delay is over, not here.
Tween Tweens::AnchoredPosition(GameObject& target, Vec2 to, float seconds, std::function<Vec2()> get,
                               std::function<void(Vec2)> set) {
    Tween h = Add(target, Kind::Custom, {to.x, to.y, 0, 0}, seconds);
    if (State* s = Find(h.Id())) {
        if (get)
            s->read = [get = std::move(get)] {
                Vec2 v = get();
                return V4{v.x, v.y, 0, 0};
            };
        else
            s->readsStart = false;
        if (set) s->apply = [set = std::move(set)](const V4& v) { set({v.x, v.y}); };
    }
    return h;
}

Tween Tweens::Value(GameObject& target, float from, float to, float seconds, std::function<void(float)> onValue) {
    Tween h = Add(target, Kind::Custom, {to, 0, 0, 0}, seconds);
    // Add may have refused the target, so the state is looked up before it is filled in.
    if (State* s = Find(h.Id())) {
        s->from = {from, 0, 0, 0};
        // The caller gave the start value, so Step must not read one.
        s->readsStart = false;
        if (onValue) s->apply = [f = std::move(onValue)](const V4& v) { f(v.x); };
    }
    return h;
}

Tween Tweens::Value(GameObject& target, Vec2 from, Vec2 to, float seconds, std::function<void(Vec2)> onValue) {
    Tween h = Add(target, Kind::Custom, {to.x, to.y, 0, 0}, seconds);
    if (State* s = Find(h.Id())) {
        s->from = {from.x, from.y, 0, 0};
        s->readsStart = false;
        if (onValue) s->apply = [f = std::move(onValue)](const V4& v) { f({v.x, v.y}); };
    }
    return h;
}

Tween Tweens::Value(GameObject& target, Vec3 from, Vec3 to, float seconds, std::function<void(Vec3)> onValue) {
    Tween h = Add(target, Kind::Custom, {to.x, to.y, to.z, 0}, seconds);
    if (State* s = Find(h.Id())) {
        s->from = {from.x, from.y, from.z, 0};
        s->readsStart = false;
        if (onValue) s->apply = [f = std::move(onValue)](const V4& v) { f({v.x, v.y, v.z}); };
    }
    return h;
}

Tween Tweens::Value(GameObject& target, Color from, Color to, float seconds, std::function<void(Color)> onValue) {
    Tween h = Add(target, Kind::Custom, {to.r, to.g, to.b, to.a}, seconds);
    if (State* s = Find(h.Id())) {
        s->from = {from.r, from.g, from.b, from.a};
        s->readsStart = false;
        // Each channel is eased on its own, and an overshooting curve can hand the callback
        // channels beyond the two given colors.
        if (onValue) s->apply = [f = std::move(onValue)](const V4& v) { f({v.x, v.y, v.z, v.w}); };
    }
    return h;
}

// The const overload does the search; the cast only restores the write access this object already
// allows.
Tweens::State* Tweens::Find(int id) { return const_cast<State*>(static_cast<const Tweens*>(this)->Find(id)); }

// Binary search, which needs both lists in rising id order. That holds because ids only grow, new
// tweens are appended, and removal keeps the order. An ended tween counts as not found even while
// it is still in a list. The pointer is for immediate use, as adding or removing tweens may move
// the states.
const Tweens::State* Tweens::Find(int id) const {
    if (id <= 0) return nullptr;
    auto byId = [](const State& s, int v) { return s.id < v; };
    for (const auto* list : {&_tweens, &_incoming}) {
        auto it = std::lower_bound(list->begin(), list->end(), id, byId);
        if (it != list->end() && it->id == id) return it->done ? nullptr : &*it;
    }
    return nullptr;
}

Tween Tweens::Get(int id) { return Find(id) ? Tween(this, id) : Tween(); }

void Tweens::Cancel(int id) {
    if (State* s = Find(id)) End(*s);
}

void Tweens::Cancel(const GameObject& target) {
    uint64_t key = target.Key();
    // Skips the walk through both lists for an object without running tweens.
    if (!_perTarget.count(key)) return;
    // End runs no callbacks and removes nothing from the lists, so they can be walked directly.
    for (auto* list : {&_tweens, &_incoming})
        for (auto& s : *list)
            if (!s.done && s.targetKey == key) End(s);
}

bool Tweens::IsTweening(int id) const { return Find(id) != nullptr; }

// End erases an entry when its count reaches zero, so a present key means at least one running
// tween, delayed and newly added ones included.
bool Tweens::IsTweening(const GameObject& target) const { return _perTarget.count(target.Key()) > 0; }

void Tweens::OnObjectDestroying(GameObject& go) { Cancel(go); }

void Tweens::End(State& t) {
    // Makes a second call harmless to the counts, for example when a completion callback throws
    // after Step has already ended the tween and Fail ends it again.
    if (t.done) return;
    t.done = true;
    --_running;
    auto it = _perTarget.find(t.targetKey);
    if (it != _perTarget.end() && --it->second <= 0) _perTarget.erase(it);
    // Callbacks are freed when the list is compacted after the pass, never while one of them may be running.
}

void Tweens::Fail(State& t, const char* what) {
    // The callback may have removed the target before it threw, so the name is read only if the
    // object still exists.
    GameObject* go = t.target.get();
    _runtime.log().Error(std::string("[Tweens] a callback of tween ") + std::to_string(t.id) + " on '" +
                         (go ? go->name() : std::string("a removed object")) +
                         "' threw and the tween was ended: " + what);
    End(t);
}

// Runs once, on the first step after the delay, so a tween starts from where its object is then.
// Single-number kinds keep their value in x, the height of LocalY included.
void Tweens::ReadStart(State& t, GameObject& go) {
    switch (t.kind) {
        case Kind::Position: {
            Vec3 p = go.position();
            t.from = {p.x, p.y, p.z, 0};
            break;
        }
        case Kind::LocalPosition: {
            Vec3 p = go.localPosition();
            t.from = {p.x, p.y, p.z, 0};
            break;
        }
        case Kind::LocalY:
            t.from.x = go.localPosition().y;
            break;
        case Kind::Scale: {
            Vec3 s = go.localScale();
            t.from = {s.x, s.y, s.z, 0};
            break;
        }
        case Kind::RotationZ:
            // Angles are blended as plain numbers, not along the shorter way: from 350 to 10
            // passes through 180.
            t.from.x = go.localRotation();
            break;
        case Kind::RotationZBy:
            t.from.x = go.localRotation();
            // Turns the relative angle into an absolute one so Apply can treat both rotations
            // alike: at 30, a turn by 90 runs from 30 to 120. A second read would add the angle
            // again.
            t.to.x += t.from.x;  // the turn was stored in to.x
            break;
        case Kind::Anchored: {
            std::optional<Vec2> v;
            if (_anchored.get && _anchored.set) v = _anchored.get(go);
            if (v)
                t.from = {v->x, v->y, 0, 0};
            else
                t.inert = true;
            break;
        }
        case Kind::Custom:
            if (t.read) t.from = t.read();
            break;
    }
}

void Tweens::Apply(State& t, GameObject& go, float e) {
    if (t.inert) return;
    const V4& a = t.from;
    const V4& b = t.to;
    switch (t.kind) {
        case Kind::Position:
            go.SetPosition({Lerp(a.x, b.x, e), Lerp(a.y, b.y, e), Lerp(a.z, b.z, e)});
            break;
        case Kind::LocalPosition:
            go.SetLocalPosition({Lerp(a.x, b.x, e), Lerp(a.y, b.y, e), Lerp(a.z, b.z, e)});
            break;
        case Kind::LocalY: {
            // Reads the position afresh at each step and replaces only y, so x and z can be moved
            // by something else meanwhile.
            Vec3 p = go.localPosition();
            p.y = Lerp(a.x, b.x, e);
            go.SetLocalPosition(p);
            break;
        }
        case Kind::Scale:
            go.SetLocalScale({Lerp(a.x, b.x, e), Lerp(a.y, b.y, e), Lerp(a.z, b.z, e)});
            break;
        case Kind::RotationZ:
        case Kind::RotationZBy:
            go.SetLocalRotation(Lerp(a.x, b.x, e));
            break;
        case Kind::Anchored:
            if (_anchored.set) _anchored.set(go, {Lerp(a.x, b.x, e), Lerp(a.y, b.y, e)});
            break;
        case Kind::Custom:
            if (t.apply) {
                V4 v{Lerp(a.x, b.x, e), Lerp(a.y, b.y, e), Lerp(a.z, b.z, e), Lerp(a.w, b.w, e)};
                CallStored(t.apply, v);
            }
            break;
    }
}

// Advances one tween from its total elapsed time rather than by adding up frame times, so a long
// frame can skip passes without drift. Any callback may cancel the tween or destroy the target,
// hence the alive check after each one before t or go is used further.
void Tweens::Step(State& t) {
    GameObject* go = t.target.get();
    if (!go) {
        End(t);  // the target went: silently, no callback
        return;
    }
    auto alive = [&t] { return !t.done && t.target.get() != nullptr; };

    const Time& time = _runtime.time();
    double elapsed = t.ignoreTimeScale ? time.unscaledTime - t.startUnscaled : time.time - t.startScaled;
    if (!SpanReached(elapsed, t.delay)) return;
    // Keeps the time from going below zero, which would make floor below give pass -1.
    double active = std::max(0.0, elapsed - t.delay);

    if (!t.started) {
        t.started = true;
        // Read before onStart, so a callback that moves the object does not change the start
        // value.
        if (t.readsStart) ReadStart(t, *go);
        if (t.onStart) {
            auto fn = std::move(t.onStart);
            t.onStart = nullptr;
            fn();
            if (!alive()) return;
        }
    }

    bool finished = false;
    float eased = 1;
    // Handled first because the last branch divides by the duration.
    if (t.duration <= 0) {
        finished = true;  // one pass, whatever the loop settings
    } else if (t.passes > 0 && SpanReached(active, double(t.duration) * t.passes)) {
        finished = true;
        eased = (t.pingPong && t.passes % 2 == 0) ? 0.f : 1.f;  // an even ping-pong ends where it began
    } else {
        // With duration 2 and active time 3.5 the position is 1.75: pass 1, p = 0.75. In a
        // ping-pong, odd passes run backward, so the curve is evaluated at 0.25 and retraces the
        // way out.
        double position = active / t.duration;
        double pass = std::floor(position);
        float p = static_cast<float>(position - pass);
        bool backward = t.pingPong && std::fmod(pass, 2.0) >= 1.0;
        eased = Evaluate(t.ease, backward ? 1 - p : p);
    }

    // The value is set before onUpdate and onComplete, so both see the object at its new place,
    // the final one included.
    Apply(t, *go, eased);
    if (!alive()) return;
    if (t.onUpdate) {
        CallStored(t.onUpdate);
        if (!alive()) return;
    }
    if (finished) {
        // Taken out and the tween ended before the call, so inside onComplete the tween no longer
        // counts as running, and a follow-up on the same target starts with a correct count.
        auto fn = std::move(t.onComplete);
        t.onComplete = nullptr;
        End(t);
        if (fn) fn();
    }
}

void Tweens::OnTweens() {
    // Tweens cancelled before their first pass are left behind and freed by the clear. Appending
    // in order keeps _tweens sorted for Find.
    for (auto& s : _incoming)
        if (!s.done) _tweens.push_back(std::move(s));
    _incoming.clear();

    const int64_t frame = _runtime.time().stepCount;
    // Tweens made during the pass go to _incoming, so this list stays put while callbacks run.
    for (size_t i = 0; i < _tweens.size(); ++i) {
        State& t = _tweens[i];
        // A tween created in this frame waits for the next one, even if it was added before this
        // pass began.
        if (t.done || t.createdFrame >= frame) continue;
        // Caught per tween, so a throwing callback ends only its own tween and the rest still
        // advance.
        try {
            Step(t);
        } catch (const std::exception& e) {
            Fail(t, e.what());
        } catch (...) {
            Fail(t, "unknown exception");
        }
    }
    // The one place where _tweens shrinks, after the loop, so indices and the reference held by
    // Step stay valid during callbacks.
    std::erase_if(_tweens, [](const State& s) { return s.done; });
}

}  // namespace engine
