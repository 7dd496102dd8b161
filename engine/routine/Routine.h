// SPDX-License-Identifier: MIT
#pragma once
// Stepped routines: member coroutines of components that run across frames and suspend at waits.
//
// A routine is a non-static member function of a Component that returns engine::Routine:
//
//     Routine EnemyBehaviour::AttackLoop() {
//         while (_isAttacking && !_dying) {
//             co_await SwordSwingCycle();            // another routine, run to completion on this stack
//             if (onFortressDamage) onFortressDamage(attack);
//             if (fortressHitDelay > 0) co_await WaitSeconds(fortressHitDelay);
//         }
//     }
//     ...
//     _attackLoopCo = StartRoutine(AttackLoop());   // runs at once up to its first wait
//     StopRoutine(_attackLoopCo);                   // a finished or empty handle is fine
//
// Ownership: the promise's only constructor takes the component the member is called on, and keeps a Ref to it.
// A lambda coroutine, whose captures would live outside its frame, therefore does not compile (its first argument is
// the closure, not a Component); neither does a free function unless its first parameter is a component. Parameters
// are values or Refs: no T* or T& to a scene object is held across a co_await.
//
// Scheduling (the routine pass comes after every Update of the frame):
// - WaitSeconds(s): resumes in the first later frame in which s scaled seconds have passed since the wait began
//   (on the runtime's scaled clock); with the time scale at 0 it stands still. s <= 0 resumes in the next frame.
// - WaitRealSeconds(s): the same on the unscaled clock, so it runs on while the time scale is 0.
// - NextFrame(): resumes in the next frame's pass.
// - WaitUntil(cond): cond is first tested in the next frame's pass, then once per pass, whatever the time scale.
// - co_await Child(): Child is a member routine of this or another component; it runs inline on the same stack and
//   the parent resumes in the same pass as soon as the child returns.
// Routines resume in start order. Before each resume (and before a wait condition is tested) the owner of every frame
// on the stack is checked; if one is gone, or the routine was stopped, the stack is destroyed innermost frame first
// without resuming. A stop issued while the routine itself is running only marks it; it is destroyed at its next
// suspension. Disabling a component or deactivating its object never stops a routine; destroying the object does.
// An exception escaping a routine is logged at error level and ends that routine's whole stack.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {

class Routines;

namespace routine_detail {
struct Stack;
}

/// The return type of a stepped routine (a member coroutine of a Component). Move-only; discarding one without
/// starting or awaiting it frees it without running a line of it.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    /// Hands the finished frame back to the frame that awaited it, or ends the stack.
    ///
    /// Control passes between the frames of a stack through the scheduler, never from frame to frame: an awaiter
    /// names the frame to run next and returns to the loop that resumed the stack, which resumes that frame. So no
    /// resume nests inside another (the stack depth stays flat) and no awaiter needs a guaranteed tail call, which
    /// the browser build cannot count on.
    struct FinalAwaiter {
        /// Always suspends at the end, so the scheduler or the parent frees the frame.
        bool await_ready() const noexcept { return false; }
        /// Names the awaiting parent to continue on the same stack, or marks a root frame's stack finished.
        void await_suspend(Handle h) noexcept;
        /// Nothing to return.
        void await_resume() const noexcept {}
    };

    struct promise_type {
        /// C++ passes the component the member coroutine was called on (and lvalues of its parameters). The only
        /// constructor: a coroutine whose first argument is not a component does not compile. (g++ 12 deduces C as
        /// a reference type for the implicit object argument, hence the constraint on the bare type.)
        template <class C, class... A>
        requires std::derived_from<std::remove_cvref_t<C>, Component>
        explicit promise_type(C& self, A&...) noexcept : owner(const_cast<std::remove_cvref_t<C>*>(&self)) {}

        /// The Routine the caller gets: it owns the frame until started or awaited.
        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        /// A routine does nothing until it is started or awaited.
        std::suspend_always initial_suspend() const noexcept { return {}; }
        /// See FinalAwaiter.
        FinalAwaiter final_suspend() const noexcept { return {}; }
        /// Routines return nothing.
        void return_void() const noexcept {}
        /// Logs the exception at error level and ends the whole stack.
        void unhandled_exception() noexcept;

        Ref<Component> owner;
        uint64_t ownerObjectKey = 0;             // slot and generation of the owner's object, set when it runs
        routine_detail::Stack* stack = nullptr;  // set when the frame is started or awaited
        Handle parent;                           // the frame awaiting this one
        Handle child;                            // the frame this one awaits
    };

    /// Runs a child routine inline on the awaiting routine's stack.
    struct Awaiter {
        Handle child;
        /// An empty routine is passed over at once.
        bool await_ready() const noexcept { return !child; }
        /// Puts the child on the parent's stack and names it to run at once.
        void await_suspend(Handle parent) noexcept;
        /// Frees the finished child frame.
        void await_resume() noexcept;
    };

    /// An empty routine.
    Routine() = default;
    /// Takes the frame over.
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    /// Frees the frame held, then takes the other's.
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    /// Frees a frame that was never started or awaited.
    ~Routine() {
        if (_h) _h.destroy();
    }

    /// `co_await Child()`: runs the child to completion on this stack.
    Awaiter operator co_await() && noexcept { return Awaiter{std::exchange(_h, {})}; }
    /// Gives up the frame (the scheduler takes it).
    Handle Release() noexcept { return std::exchange(_h, {}); }
    /// The component the routine belongs to; null once it is gone or when the routine is empty.
    Component* Owner() const { return _h ? _h.promise().owner.get() : nullptr; }

private:
    explicit Routine(Handle h) noexcept : _h(h) {}
    Handle _h;
};

/// A generational id of a started routine; stopping one that has finished, or an empty one, does nothing.
struct RoutineHandle {
    Routines* scheduler = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
    /// True when the handle was ever set (not whether the routine still runs; see IsRunning).
    bool IsSet() const { return scheduler != nullptr; }
    /// Same routine.
    bool operator==(const RoutineHandle&) const = default;
};

/// What a routine waits for. Made by WaitSeconds, WaitRealSeconds, NextFrame and WaitUntil; use with co_await.
struct Wait {
    enum class Kind : uint8_t { Scaled, Real, Frame, Until };
    Kind kind = Kind::Frame;
    double seconds = 0;
    std::function<bool()> condition;

    /// Every wait suspends, even a 0-second one (it ends in the next frame).
    bool await_ready() const noexcept { return false; }
    /// Records the wait on the routine's stack with the clock reading and frame number of now.
    void await_suspend(Routine::Handle h);
    /// Nothing to return.
    void await_resume() const noexcept {}
};

/// Waits s seconds of scaled time (stands still while the time scale is 0); s <= 0 resumes in the next frame.
inline Wait WaitSeconds(float seconds) { return {Wait::Kind::Scaled, seconds, {}}; }
/// Waits s seconds of real (unscaled) time; s <= 0 resumes in the next frame.
inline Wait WaitRealSeconds(float seconds) { return {Wait::Kind::Real, seconds, {}}; }
/// Waits for the next frame's routine pass.
inline Wait NextFrame() { return {Wait::Kind::Frame, 0, {}}; }
/// Waits until cond() is true: first tested in the next frame's pass, then once per frame whatever the time scale.
/// An empty condition counts as true.
inline Wait WaitUntil(std::function<bool()> cond) { return {Wait::Kind::Until, 0, std::move(cond)}; }

namespace routine_detail {

/// One started routine: its chain of frames (root to innermost) and what the innermost frame waits for.
struct Stack {
    Routines* scheduler = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
    Routine::Handle root;
    Routine::Handle innermost;
    Routine::Handle next;  // the frame the running stack continues with once the current one suspends
    Wait::Kind wait = Wait::Kind::Frame;
    double waitStart = 0;   // clock reading when the wait began (scaled or real, by kind)
    double waitSpan = 0;    // seconds to wait
    int64_t waitFrame = 0;  // frame in which the wait began; a wait never ends in that frame
    std::function<bool()> condition;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    bool dead = false;
};

}  // namespace routine_detail

/// The routine scheduler: resumes routines whose waits are over, in start order, after the frame's Update pass.
class Routines : public Service {
public:
    /// A scheduler for this runtime (Boot adds it in frame order).
    explicit Routines(Runtime& runtime);
    /// Frees every routine left.
    ~Routines() override;
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    /// The runtime's scheduler (a logic error if the runtime was built without one).
    static Routines& Of(Runtime& runtime);
    /// The runtime whose clocks the waits read.
    Runtime& runtime() const { return _runtime; }

    /// Runs the routine at once up to its first wait and returns its handle (an empty handle when it could not
    /// start: no owner, or an owner in a template).
    RoutineHandle Start(Routine routine);
    /// Stops a routine: destroyed now when suspended, at its next suspension when it is the one running.
    void Stop(RoutineHandle handle);
    /// True while the routine exists and has not been stopped.
    bool IsRunning(RoutineHandle handle) const;
    /// Stops every routine started on this component (its root frame belongs to it).
    void StopAll(const Component& owner);
    /// Stops every routine with a frame owned by a component of this object.
    void StopAll(const GameObject& object);
    /// Number of routines alive (tests and diagnostics).
    size_t Count() const;

    /// Frame step 6: resumes, in start order, every routine whose wait is over.
    void OnRoutines() override;
    /// Stops every routine with a frame owned by a component of the object that goes.
    void OnObjectDestroying(GameObject& go) override;

    // Used by the awaitables.
    /// The innermost frame of a stack begins a wait.
    void BeginWait(routine_detail::Stack& s, Wait& w);
    /// A child frame joins a stack.
    void FramePushed(Routine::promise_type& p);
    /// Frees one frame of a stack (its parent forgets it).
    void DestroyFrame(Routine::Handle h);
    /// Logs an exception that escaped a routine.
    void ReportException(const Routine::promise_type& p);

private:
    routine_detail::Stack* Find(RoutineHandle h) const;
    void StopStack(routine_detail::Stack& s);
    void Run(routine_detail::Stack& s);
    void Destroy(routine_detail::Stack& s);
    bool OwnersAlive(const routine_detail::Stack& s) const;
    bool WaitOver(routine_detail::Stack& s, int64_t frame);
    void Compact();

    Runtime& _runtime;
    std::vector<std::unique_ptr<routine_detail::Stack>> _order;  // start order; dead ones removed after each pass
    struct Slot {
        uint32_t generation = 1;
        routine_detail::Stack* stack = nullptr;
    };
    std::vector<Slot> _slots;
    std::vector<uint32_t> _freeSlots;
    std::unordered_map<uint64_t, int> _framesPerObject;  // live frames per owner object: a quick test on destroy
    size_t _alive = 0;
    bool _needsCompact = false;
};

/// Starts a routine of a component (runs it at once up to its first wait). Inside a member: StartRoutine(Fly()).
RoutineHandle StartRoutine(Routine routine);
/// Stops a started routine; a finished, stopped or empty handle does nothing.
void StopRoutine(RoutineHandle handle);
/// True while the routine has neither finished nor been stopped.
bool IsRunning(RoutineHandle handle);
/// Stops every routine started on this component.
void StopAllRoutines(const Component& owner);
/// Stops every routine that has a frame owned by a component of this object.
void StopAllRoutines(const GameObject& object);

}  // namespace engine
