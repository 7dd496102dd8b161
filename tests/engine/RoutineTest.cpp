// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/routine/Routine.h"
#include "tests/support/Harness.h"
#include "tests/support/CaseNames.h"

using namespace engine;
using testing_support::Step;

namespace {

/// Writes its text into a trace when it goes: shows when (and in which order) routine frames are freed.
struct Marker {
    std::vector<std::string>* trace;
    std::string text;
    ~Marker() { trace->push_back(text); }
};

/// A component whose routines write what they do, with the frame, into a shared trace.
class Walker : public Component {
public:
    static void Describe(FieldTable&) {}

    std::vector<std::string>* trace = nullptr;
    RoutineHandle self;
    int64_t resumedAt = -1;

    int64_t Frame() { return runtime().time().frameCount; }
    void Note(const std::string& what) { trace->push_back(what + "@" + std::to_string(Frame())); }

    Routine AwaitOnce(Wait w) {
        co_await std::move(w);
        resumedAt = Frame();
    }
    Routine Chain(float seconds, int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitSeconds(seconds);
            Note("tick");
        }
    }
    Routine Child(std::string name) {
        Marker m{trace, name + " frame freed"};
        Note(name + " in");
        co_await NextFrame();
        Note(name + " out");
    }
    Routine Instant() {
        Note("instant");
        co_return;
    }
    Routine Parent(Ref<Walker> other) {
        Marker m{trace, "parent frame freed"};
        Note("parent in");
        co_await Instant();  // no wait: the parent goes on at once
        co_await Child("own");
        Note("parent mid");
        if (Walker* w = other.get()) co_await w->Child("other");
        Note("parent out");
    }
    Routine Forever(std::string name) {
        Marker m{trace, name + " freed"};
        for (;;) {
            co_await NextFrame();
            Note(name);
        }
    }
    Routine StopsItself() {
        co_await NextFrame();  // the handle is known from here on
        Note("before stop");
        StopRoutine(self);
        Note("after stop");  // still runs: the stop only marks the running routine
        co_await NextFrame();
        Note("never");
    }
    Routine AwaitsKept(Ref<Walker> other) {
        Routine kept = other->Child("kept");  // made now, run later
        co_await NextFrame();
        co_await std::move(kept);
        Note("after kept");
    }
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
};

class SteppedRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        rt = testing_support::MakeRuntime(7);
        rt->registry().RegisterComponent<Walker>("Walker");
    }
    Walker& Make(const std::string& name) {
        auto* w = rt->activeScene()->CreateObject(name)->AddComponent<Walker>();
        w->trace = &trace;
        return *w;
    }
    std::vector<std::string> trace;  // before rt: routines still write into it while the runtime goes
    std::unique_ptr<Runtime> rt;
};

struct WaitCase {
    const char* name;
    Wait (*make)();
    float timeScale;
    float frameStep;   // real seconds per frame
    int64_t expected;  // frames after the start frame at which it resumes; -1: still waiting after 300 frames
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTable : public SteppedRoutines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTable, ResumesOnTheExpectedFrame) {
    const WaitCase& c = GetParam();
    rt->SwapClock(std::make_shared<FixedClock>(c.frameStep));
    Step(*rt);  // start from inside a running game, not at time 0
    rt->time().timeScale = c.timeScale;
    Walker& w = Make("w");
    const int64_t start = rt->time().frameCount;
    RoutineHandle h = StartRoutine(w.AwaitOnce(c.make()));
    for (int i = 0; i < 300 && w.resumedAt < 0; ++i) Step(*rt);
    if (c.expected < 0) {
        EXPECT_EQ(w.resumedAt, -1);
        EXPECT_TRUE(IsRunning(h));
    } else {
        EXPECT_EQ(w.resumedAt - start, c.expected);
        EXPECT_FALSE(IsRunning(h));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTable,
    ::testing::Values(WaitCase{"scaled_0_1s", [] { return WaitSeconds(0.1f); }, 1, 1 / 60.f, 6},
                      WaitCase{"scaled_0_25s", [] { return WaitSeconds(0.25f); }, 1, 1 / 60.f, 15},
                      WaitCase{"scaled_1s", [] { return WaitSeconds(1); }, 1, 1 / 60.f, 60},
                      WaitCase{"scaled_zero", [] { return WaitSeconds(0); }, 1, 1 / 60.f, 1},
                      WaitCase{"scaled_negative", [] { return WaitSeconds(-3); }, 1, 1 / 60.f, 1},
                      WaitCase{"scaled_half_speed", [] { return WaitSeconds(0.1f); }, 0.5f, 1 / 60.f, 12},
                      WaitCase{"scaled_short_float_step", [] { return WaitSeconds(0.3f); }, 1, 0.1f, 3},
                      WaitCase{"real_0_1s", [] { return WaitRealSeconds(0.1f); }, 1, 1 / 60.f, 6},
                      WaitCase{"frame", [] { return NextFrame(); }, 1, 1 / 60.f, 1},
                      WaitCase{"until_true", [] { return WaitUntil([] { return true; }); }, 1, 1 / 60.f, 1},
                      WaitCase{"paused_scaled_stands_still", [] { return WaitSeconds(0.1f); }, 0, 1 / 60.f, -1},
                      WaitCase{"paused_scaled_tiny_stands_still", [] { return WaitSeconds(1e-6f); }, 0, 1 / 60.f, -1},
                      WaitCase{"paused_scaled_zero", [] { return WaitSeconds(0); }, 0, 1 / 60.f, 1},
                      WaitCase{"paused_real_runs_on", [] { return WaitRealSeconds(0.1f); }, 0, 1 / 60.f, 6},
                      WaitCase{"paused_frame", [] { return NextFrame(); }, 0, 1 / 60.f, 1},
                      WaitCase{"paused_until", [] { return WaitUntil([] { return true; }); }, 0, 1 / 60.f, 1}),
    testing_support::CaseName());

TEST_F(SteppedRoutines, RepeatedShortWaitsDoNotDrift) {
    Walker& w = Make("w");
    StartRoutine(w.Chain(0.1f, 100));
    Step(*rt, 600);
    ASSERT_EQ(trace.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(trace[i], "tick@" + std::to_string(6 * (i + 1))) << i;
}

TEST_F(SteppedRoutines, WaitConditionIsFirstTestedInTheNextPassThenOncePerFrame) {
    Walker& w = Make("w");
    int tests = 0;
    bool open = false;
    rt->time().timeScale = 0;
    StartRoutine(w.AwaitOnce(WaitUntil([&] {
        ++tests;
        return open;
    })));
    EXPECT_EQ(tests, 0);
    Step(*rt, 3);
    EXPECT_EQ(tests, 3);
    open = true;
    Step(*rt);
    EXPECT_EQ(tests, 4);
    EXPECT_EQ(w.resumedAt, 4);
    Step(*rt, 2);
    EXPECT_EQ(tests, 4);
}

TEST_F(SteppedRoutines, NestedRoutinesRunInlineAndResumeTheParentInTheSamePass) {
    Walker& a = Make("a");
    Walker& b = Make("b");
    RoutineHandle h = StartRoutine(a.Parent(&b));
    // Started at once, through the instant child, up to the own child's first wait.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent in@0", "instant@0", "own in@0"}));
    trace.clear();
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"own out@1", "own frame freed", "parent mid@1", "other in@1"}));
    trace.clear();
    Step(*rt);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"other out@2", "other frame freed", "parent out@2", "parent frame freed"}));
    EXPECT_FALSE(IsRunning(h));
    EXPECT_EQ(rt->GetService<Routines>()->Count(), 0u);
}

TEST_F(SteppedRoutines, DestroyingTheOwnerMidWaitFreesTheStackInnermostFirst) {
    Walker& a = Make("a");
    Walker& b = Make("b");
    RoutineHandle h = StartRoutine(a.Parent(&b));
    Step(*rt);  // now waiting inside b's child
    trace.clear();
    rt->activeScene()->Destroy(b.gameObject());  // the child's owner: the whole stack goes
    Step(*rt);
    // Still resumed in the frame of the destroy (it takes effect at the end of the frame)...
    EXPECT_EQ(trace,
              (std::vector<std::string>{"other out@2", "other frame freed", "parent out@2", "parent frame freed"}));

    trace.clear();
    Walker& c = Make("c");
    h = StartRoutine(c.Parent(&c));
    Step(*rt);  // waiting in c's second child
    trace.clear();
    rt->activeScene()->Destroy(c.gameObject());
    Step(*rt);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"other out@4", "other frame freed", "parent out@4", "parent frame freed"}));

    // Destroyed between two frames, while waiting: freed at the end of that frame, never resumed again.
    trace.clear();
    Walker& d = Make("d");
    h = StartRoutine(d.Parent(&d));
    trace.clear();
    rt->activeScene()->Destroy(d.gameObject());
    rt->activeScene()->ProcessDestroys();
    EXPECT_EQ(trace, (std::vector<std::string>{"own frame freed", "parent frame freed"}));
    EXPECT_FALSE(IsRunning(h));
    Step(*rt, 3);
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(SteppedRoutines, AChildOwnedByAnotherObjectStopsTheWholeStackWhenThatObjectGoes) {
    Walker& a = Make("a");
    Walker& b = Make("b");
    RoutineHandle h = StartRoutine(a.Parent(&b));
    Step(*rt);
    trace.clear();
    rt->activeScene()->Destroy(b.gameObject());
    rt->activeScene()->ProcessDestroys();
    EXPECT_EQ(trace, (std::vector<std::string>{"other frame freed", "parent frame freed"}));
    EXPECT_FALSE(IsRunning(h));
    Step(*rt, 2);
    EXPECT_EQ(trace.size(), 2u);  // the parent never resumed
}

TEST_F(SteppedRoutines, AStopFromInsideTheRoutineTakesEffectAtItsNextSuspension) {
    Walker& w = Make("w");
    w.self = StartRoutine(w.StopsItself());
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"before stop@1", "after stop@1"}));
    EXPECT_FALSE(IsRunning(w.self));
    Step(*rt, 3);
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_EQ(rt->GetService<Routines>()->Count(), 0u);
}

TEST_F(SteppedRoutines, StoppingAFinishedOrStaleHandleDoesNothing) {
    Walker& w = Make("w");
    RoutineHandle done = StartRoutine(w.Instant());
    EXPECT_FALSE(IsRunning(done));
    // The next routine may reuse the finished one's slot: the old handle must not reach it.
    RoutineHandle running = StartRoutine(w.Forever("loop"));
    StopRoutine(done);
    StopRoutine(RoutineHandle{});
    EXPECT_TRUE(IsRunning(running));
    Step(*rt, 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"instant@0", "loop@1", "loop@2"}));

    // A stop from outside frees a suspended routine's frames at once.
    trace.clear();
    StopRoutine(running);
    EXPECT_EQ(trace, (std::vector<std::string>{"loop freed"}));
    StopRoutine(running);  // twice is fine
    Step(*rt);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(SteppedRoutines, DeactivatingOrDisablingNeverStopsARoutine) {
    Walker& w = Make("w");
    StartRoutine(w.Forever("run"));
    w.SetEnabled(false);
    w.gameObject().SetActive(false);
    Step(*rt, 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"run@1", "run@2"}));
}

TEST_F(SteppedRoutines, ResumesFollowStartOrderNotCreationOrder) {
    Walker& first = Make("first");
    Walker& second = Make("second");
    Walker& third = Make("third");
    StartRoutine(third.Forever("third"));
    StartRoutine(first.Forever("first"));
    StartRoutine(second.Forever("second"));
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"third@1", "first@1", "second@1"}));
}

TEST_F(SteppedRoutines, StopAllReachesAComponentsOwnRoutinesOrEveryFrameOnAnObject) {
    Walker& a = Make("a");
    Walker& b = Make("b");
    RoutineHandle a1 = StartRoutine(a.Forever("a1"));
    RoutineHandle b1 = StartRoutine(b.Forever("b1"));
    RoutineHandle viaB = StartRoutine(a.Parent(&b));
    Step(*rt);           // viaB now waits in b's child
    StopAllRoutines(b);  // only routines started on b
    EXPECT_FALSE(IsRunning(b1));
    EXPECT_TRUE(IsRunning(viaB));
    StopAllRoutines(b.gameObject());  // every stack with a frame of b's object
    EXPECT_FALSE(IsRunning(viaB));
    EXPECT_TRUE(IsRunning(a1));
}

TEST_F(SteppedRoutines, ARoutineNeverStartedRunsNothingAndAKeptOneOfAGoneOwnerEndsItsAwaiter) {
    Walker& a = Make("a");
    Walker& b = Make("b");
    { Routine unused = a.Forever("unused"); }
    EXPECT_TRUE(trace.empty());  // not a line of it ran, and its frame is freed (the leak check runs these)

    RoutineHandle h = StartRoutine(a.AwaitsKept(&b));
    rt->activeScene()->Destroy(b.gameObject());
    rt->activeScene()->ProcessDestroys();  // b is gone before the parent resumes
    Step(*rt, 3);
    EXPECT_TRUE(trace.empty());  // neither the kept child nor the rest of the parent ran
    EXPECT_FALSE(IsRunning(h));
    EXPECT_EQ(rt->GetService<Routines>()->Count(), 0u);
}

TEST_F(SteppedRoutines, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    Walker& w = Make("w");
    RoutineHandle bad = StartRoutine(w.Throws());
    RoutineHandle good = StartRoutine(w.Forever("good"));
    Step(*rt, 2);
    EXPECT_FALSE(IsRunning(bad));
    EXPECT_TRUE(IsRunning(good));
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "boom"));
    EXPECT_EQ(trace, (std::vector<std::string>{"good@1", "good@2"}));
}

TEST_F(SteppedRoutines, AWaitConditionThatThrowsStopsItsRoutineAndIsLogged) {
    struct Case {
        const char* name;
        std::function<bool()> condition;
        const char* logged;  // the end of the error line
    };
    const Case cases[] = {
        {"std exception", []() -> bool { throw std::runtime_error("cond boom"); },
         "its routine was stopped: cond boom"},
        {"other exception", []() -> bool { throw 7; }, "its routine was stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker& w = Make(c.name);
        RoutineHandle h = StartRoutine(w.AwaitOnce(WaitUntil(c.condition)));
        RoutineHandle good = StartRoutine(w.Forever("good"));
        Step(*rt, 2);
        EXPECT_FALSE(IsRunning(h));
        EXPECT_TRUE(IsRunning(good));
        EXPECT_EQ(w.resumedAt, -1);
        const auto& lines = rt->log().Captured();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().level, LogLevel::Error);
        const std::string& text = lines.back().text;
        EXPECT_NE(text.find("a wait condition of Walker on '" + std::string(c.name) + "' threw"), std::string::npos)
            << text;
        EXPECT_TRUE(text.ends_with(c.logged)) << text;
        StopRoutine(good);
    }
}

TEST_F(SteppedRoutines, LeavingTheSceneFreesEveryRoutine) {
    Walker& w = Make("w");
    StartRoutine(w.Forever("a"));
    StartRoutine(w.Parent(&w));
    trace.clear();
    testing_support::LoadFixtureScene(*rt, R"({"objects": []})", "Other");
    EXPECT_EQ(rt->GetService<Routines>()->Count(), 0u);
    EXPECT_EQ(trace.size(), 3u);  // "a freed", then the parent stack's two frames
}

}  // namespace
