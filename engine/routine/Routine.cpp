// SPDX-License-Identifier: MIT
#include "engine/routine/Routine.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/routine/Elapsed.h"

namespace engine {

using routine_detail::Stack;

namespace {

// Drives coroutines as stacks of frames, one Stack per started routine. Start wraps a root frame
// in a Stack and runs it at once; later passes of OnRoutines resume it when its wait is over.
// Awaiters do not resume frames themselves: they set next on the Stack, or leave it empty, and the
// loop in Run acts on that. StopStack only marks a stack whose code is executing, and Run destroys
// it once control is back. Dead stacks stay listed until Compact ends a pass, which keeps Stack
// pointers valid until then.
std::string Describe(const Component* c) {
    if (!c) return "a removed component";
    std::string type = c->Type() ? c->Type()->name : "a component";
    return type + " on '" + c->gameObject().name() + "'";
}

/// The message of the exception being handled; none when it is not a std::exception.
std::optional<std::string> CurrentExceptionMessage() {
    try {
        // Rethrowing finds the type, so this may be called only while an exception is being
        // handled; otherwise a bare throw ends the program.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Frames and awaitables ----------------------------------------------------------------------------------------

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    Stack* s = p.stack;
    // A child that ends after a stop request, including one ended by an exception, names no
    // parent. The loop in Run then ends and the parent is destroyed without running on.
    if (s && p.parent && !s->stopRequested && !s->dead) {
        s->innermost = p.parent;  // the parent resumes in the same pass and frees this frame
        s->next = p.parent;
        return;
    }
    if (s && !p.parent) s->finished = true;
    // Nothing named: back to whoever resumed the stack, which destroys it.
}

// The language calls this inside its own handler, so ReportException can still read the exception.
// The final suspend comes next and finds stopRequested already set.
void Routine::promise_type::unhandled_exception() noexcept {
    if (stack) stack->scheduler->ReportException(*this);
}

void Routine::Awaiter::await_suspend(Handle parent) noexcept {
    promise_type& pp = parent.promise();
    promise_type& cp = child.promise();
    Stack* s = pp.stack;
    cp.stack = s;
    cp.parent = parent;
    pp.child = child;
    // Moved to the child before the owner check, so that Destroy starts at the child and frees it
    // too if the stack ends here.
    s->innermost = child;
    s->scheduler->FramePushed(cp);
    if (!cp.owner) {
        // A routine kept aside whose component has gone since: the stack ends here, as at any resume.
        s->stopRequested = true;
        return;
    }
    s->next = child;
}

// By now FinalAwaiter has moved innermost to the parent, so freeing the child leaves no stale
// handle in the Stack.
void Routine::Awaiter::await_resume() noexcept {
    if (!child) return;
    Stack* s = child.promise().stack;
    Handle h = std::exchange(child, {});
    s->scheduler->DestroyFrame(h);
}

void Wait::await_suspend(Routine::Handle h) {
    Stack* s = h.promise().stack;
    s->scheduler->BeginWait(*s, *this);
}

// Scheduler ----------------------------------------------------------------------------------------------------

Routines::Routines(Runtime& runtime) : _runtime(runtime) {}

Routines::~Routines() {
    // Indexed, with the size read again each turn, because destructors of frame locals may call
    // back into the scheduler and grow _order.
    for (size_t i = 0; i < _order.size(); ++i)
        if (!_order[i]->dead) Destroy(*_order[i]);
}

Routines& Routines::Of(Runtime& runtime) {
    auto* r = runtime.GetService<Routines>();
    if (!r) throw std::logic_error("the runtime has no routine scheduler");
    return *r;
}

RoutineHandle Routines::Start(Routine routine) {
    Component* owner = routine.Owner();
    if (!owner) return {};
    if (owner->gameObject().IsInert()) {
        _runtime.log().Error("[Routines] cannot start a routine of " + Describe(owner) + ": it is in a template");
        return {};
    }
    // From here the scheduler owns the frame; on the returns above, the Routine's destructor frees
    // it unrun.
    Routine::Handle h = routine.Release();

    uint32_t slot;
    // A reused slot carries the generation that Destroy raised: a handle to slot 0, generation 1
    // finds nothing once slot 0 is given out as generation 2.
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(_slots.size());
        _slots.push_back({});
    }
    auto stack = std::make_unique<Stack>();
    Stack* s = stack.get();
    s->scheduler = this;
    s->slot = slot;
    s->generation = _slots[slot].generation;
    s->root = s->innermost = h;
    _slots[slot].stack = s;
    _order.push_back(std::move(stack));
    ++_alive;

    Routine::promise_type& p = h.promise();
    p.stack = s;
    FramePushed(p);

    // The routine may already finish inside Run; the handle returned is then out of date and
    // IsRunning gives false for it.
    RoutineHandle handle{this, slot, s->generation};
    Run(*s);
    return handle;
}

Stack* Routines::Find(RoutineHandle h) const {
    if (h.scheduler != this || h.slot >= _slots.size()) return nullptr;
    const Slot& sl = _slots[h.slot];
    return sl.generation == h.generation ? sl.stack : nullptr;
}

void Routines::Stop(RoutineHandle handle) {
    if (Stack* s = Find(handle)) StopStack(*s);
}

void Routines::StopStack(Stack& s) {
    if (s.dead) return;
    if (s.running) {
        s.stopRequested = true;  // destroyed when it next suspends
        return;
    }
    Destroy(s);
}

bool Routines::IsRunning(RoutineHandle handle) const {
    const Stack* s = Find(handle);
    return s && !s->dead && !s->stopRequested;
}

void Routines::StopAll(const Component& owner) {
    for (size_t i = 0; i < _order.size(); ++i) {
        Stack* s = _order[i].get();
        // dead is tested first because Destroy clears root. Child frames this component owns on
        // another component's stack do not count, unlike in the overload for objects.
        if (!s->dead && s->root.promise().owner.get() == &owner) StopStack(*s);
    }
}

void Routines::StopAll(const GameObject& object) {
    uint64_t key = object.Key();
    if (!_framesPerObject.count(key)) return;
    for (size_t i = 0; i < _order.size(); ++i) {
        Stack* s = _order[i].get();
        if (s->dead) continue;
        for (Routine::Handle h = s->innermost; h; h = h.promise().parent)
            if (h.promise().ownerObjectKey == key) {
                // This may free the chain that h is walking, so the loop has to break right after
                // it.
                StopStack(*s);
                break;
            }
    }
}

size_t Routines::Count() const { return _alive; }

void Routines::OnObjectDestroying(GameObject& go) { StopAll(go); }

// The key is stored in the frame so that it still matches the object after the owner Ref reads
// null. It stays 0 if the owner is already gone, and DestroyFrame then leaves the counts alone.
void Routines::FramePushed(Routine::promise_type& p) {
    Component* owner = p.owner.get();
    if (!owner) return;
    p.ownerObjectKey = owner->gameObject().Key();
    ++_framesPerObject[p.ownerObjectKey];
}

void Routines::DestroyFrame(Routine::Handle h) {
    Routine::promise_type& p = h.promise();
    if (p.ownerObjectKey) {
        auto it = _framesPerObject.find(p.ownerObjectKey);
        // Entries go at zero, so a key found by StopAll means the object still has live frames.
        if (it != _framesPerObject.end() && --it->second <= 0) _framesPerObject.erase(it);
    }
    if (p.parent) p.parent.promise().child = {};
    h.destroy();
}

// Leaves next empty, so the loop in Run ends and the stack sleeps. The start reading must come
// from the same clock that WaitOver reads for this kind.
void Routines::BeginWait(Stack& s, Wait& w) {
    const Time& t = _runtime.time();
    s.wait = w.kind;
    s.waitFrame = t.stepCount;
    s.waitSpan = w.seconds;
    s.waitStart = w.kind == Wait::Kind::Real ? t.unscaledTime : t.time;
    s.condition = std::move(w.condition);
}

void Routines::ReportException(const Routine::promise_type& p) {
    const std::string what = CurrentExceptionMessage().value_or("unknown exception");
    _runtime.log().Error("[Routines] a routine of " + Describe(p.owner.get()) + " threw and was stopped: " + what);
    // Only marked, since the frame that threw is still executing; Run destroys the stack
    // afterwards.
    if (p.stack) p.stack->stopRequested = true;
}

void Routines::Run(Stack& s) {
    s.running = true;
    s.condition = nullptr;
    // Resumes the innermost frame, then whichever frame the awaiters name: a child just awaited, or the parent of
    // a child that returned, until the stack waits, finishes or stops.
    for (Routine::Handle h = s.innermost; h; h = std::exchange(s.next, {})) h.resume();
    s.running = false;
    // By now every frame of the stack is suspended and may be destroyed. A stack that merely waits
    // has neither flag set and stays.
    if (s.finished || s.stopRequested) Destroy(s);
}

void Routines::Destroy(Stack& s) {
    if (s.dead) return;
    // The bookkeeping comes before the frames go, because destructors of their locals may call the
    // scheduler: dead stops a second Destroy, and the raised generation makes old handles miss.
    s.dead = true;
    s.stopRequested = true;
    --_alive;
    _needsCompact = true;
    Slot& sl = _slots[s.slot];
    ++sl.generation;
    sl.stack = nullptr;
    _freeSlots.push_back(s.slot);
    auto condition = std::move(s.condition);  // its captures go after the frames
    // Innermost first: each frame's locals go before those of the frame that awaited it.
    Routine::Handle h = std::exchange(s.innermost, {});
    s.root = {};
    while (h) {
        // Read first, as DestroyFrame frees the promise that holds it.
        Routine::Handle parent = h.promise().parent;
        DestroyFrame(h);
        h = parent;
    }
}

bool Routines::OwnersAlive(const Stack& s) const {
    for (Routine::Handle h = s.innermost; h; h = h.promise().parent)
        if (!h.promise().owner.get()) return false;
    return true;
}

bool Routines::WaitOver(Stack& s, int64_t frame) {
    if (frame <= s.waitFrame) return false;  // no wait ends in the frame it began
    const Time& t = _runtime.time();
    switch (s.wait) {
        case Wait::Kind::Frame:
            return true;
        case Wait::Kind::Scaled:
            // A 0.5 s wait begun at 2.0 ends in the first later frame whose clock reads at least
            // 2.499995, the shortfall SpanReached allows.
            return SpanReached(t.time - s.waitStart, s.waitSpan);
        case Wait::Kind::Real:
            return SpanReached(t.unscaledTime - s.waitStart, s.waitSpan);
        case Wait::Kind::Until: {
            if (!s.condition) return true;
            // The condition may stop this very routine: keep it alive outside the stack while it runs.
            auto condition = std::move(s.condition);
            bool done = false;
            try {
                done = condition();
            } catch (...) {
                const auto what = CurrentExceptionMessage();
                _runtime.log().Error("[Routines] a wait condition of " + Describe(s.innermost.promise().owner.get()) +
                                     " threw and its routine was stopped" + (what ? ": " + *what : ""));
                Destroy(s);
                return false;
            }
            // If the condition stopped its own routine, StopStack destroyed it outright, as it is
            // not marked running here. The Stack object itself can still be read until Compact.
            if (s.dead || s.stopRequested) return false;
            if (!done) s.condition = std::move(condition);
            return done;
        }
    }
    return false;
}

void Routines::OnRoutines() {
    const int64_t frame = _runtime.time().stepCount;
    // Routines started during the pass are appended and wait at least until the next frame.
    const size_t n = _order.size();
    for (size_t i = 0; i < n; ++i) {
        // A resumed routine may call Start and make _order reallocate; the Stack it points to does
        // not move.
        Stack* s = _order[i].get();
        if (s->dead || s->running) continue;
        if (s->stopRequested || !OwnersAlive(*s)) {
            Destroy(*s);
            continue;
        }
        if (!WaitOver(*s, frame)) continue;
        if (s->dead) continue;
        Run(*s);
    }
    Compact();
}

// Erasing keeps the remaining stacks in start order. It must not happen while a pass or Run still
// holds a Stack pointer.
void Routines::Compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    std::erase_if(_order, [](const std::unique_ptr<Stack>& s) { return s->dead; });
}

// Free functions -----------------------------------------------------------------------------------------------

RoutineHandle StartRoutine(Routine routine) {
    Component* owner = routine.Owner();
    if (!owner) return {};
    auto* scheduler = owner->runtime().GetService<Routines>();
    // Unlike Routines::Of, this logs instead of throwing, and the frame is freed without having
    // run.
    if (!scheduler) {
        owner->runtime().log().Error("[Routines] the runtime has no routine scheduler; " + Describe(owner) +
                                     " cannot start a routine");
        return {};
    }
    return scheduler->Start(std::move(routine));
}

void StopRoutine(RoutineHandle handle) {
    // The handle holds a plain pointer, so it may be used only while its scheduler lives.
    if (handle.scheduler) handle.scheduler->Stop(handle);
}

bool IsRunning(RoutineHandle handle) { return handle.scheduler && handle.scheduler->IsRunning(handle); }

void StopAllRoutines(const Component& owner) {
    if (auto* s = owner.runtime().GetService<Routines>()) s->StopAll(owner);
}

void StopAllRoutines(const GameObject& object) {
    if (auto* s = object.scene().runtime().GetService<Routines>()) s->StopAll(object);
}

}  // namespace engine
