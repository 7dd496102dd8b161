// SPDX-License-Identifier: MIT
// A frame of several steps: each step runs exactly as a frame of its own would (updates, routines, tweens), while
// the input step, the services' end of frame and the draw run once; stopped time runs one step a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/InputQueue.h"
#include "engine/routine/Routine.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

class Counter : public Component {
public:
    static void Describe(FieldTable&) {}
    int updates = 0;
    std::vector<int64_t> resumedAtStep;
    void Update() override { ++updates; }
    Routine EveryStep() {
        for (;;) {
            co_await NextFrame();
            resumedAtStep.push_back(runtime().time().stepCount);
        }
    }
};

class FrameEnds : public Service {
public:
    int ends = 0, inputs = 0;
    void OnFrameEnd() override { ++ends; }
    void OnInput() override { ++inputs; }
};

}  // namespace

TEST(FrameSteps, EachStepRunsAsAFrameWouldTheFrameItselfEndsOnce) {
    auto rt = testing_support::MakeRuntime(3);
    rt->registry().RegisterComponent<Counter>("Counter");
    auto& ends = rt->AddService(std::make_unique<FrameEnds>());
    auto* c = rt->activeScene()->CreateObject("c")->AddComponent<Counter>();
    StartRoutine(c->EveryStep());
    testing_support::Step(*rt);  // Start, first update
    const int updates = c->updates;
    const int64_t steps = rt->time().stepCount;
    const double realBefore = rt->time().unscaledTime, shownBefore = rt->time().frameTime;

    rt->time().stepsPerFrame = 2;
    testing_support::Step(*rt, 5);
    EXPECT_EQ(rt->time().stepCount - steps, 10);
    EXPECT_EQ(c->updates - updates, 10);
    ASSERT_GE(c->resumedAtStep.size(), 10u);
    // A routine waiting a frame resumes at every step.
    for (size_t i = c->resumedAtStep.size() - 10; i + 1 < c->resumedAtStep.size(); ++i)
        EXPECT_EQ(c->resumedAtStep[i + 1] - c->resumedAtStep[i], 1);
    EXPECT_EQ(rt->time().frameCount, 6);
    EXPECT_EQ(ends.ends, 6);
    EXPECT_EQ(ends.inputs, 6) << "the pointer is read once a frame";
    // Game time runs twice as fast as the screen's own.
    EXPECT_NEAR(rt->time().unscaledTime - realBefore, 10.0 / 60, 1e-6);
    EXPECT_NEAR(rt->time().frameTime - shownBefore, 5.0 / 60, 1e-6);

    // Stopped time: one step a frame, whatever is asked; an out-of-range count is clamped.
    rt->time().timeScale = 0;
    int64_t before = rt->time().stepCount;
    testing_support::Step(*rt, 3);
    EXPECT_EQ(rt->time().stepCount - before, 3);
    rt->time().timeScale = 1;
    rt->time().stepsPerFrame = 50;
    before = rt->time().stepCount;
    testing_support::Step(*rt);
    EXPECT_EQ(rt->time().stepCount - before, Time::kMaxStepsPerFrame);
    rt->time().stepsPerFrame = 0;
    before = rt->time().stepCount;
    testing_support::Step(*rt);
    EXPECT_EQ(rt->time().stepCount - before, 1);
}
