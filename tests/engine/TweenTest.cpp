// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::Step;

namespace {

// Checks easing curves as plain functions, then drives tweens through a real runtime and looks at
// the values they write. The fixture builds a new runtime for each tween test; a test makes
// objects, starts tweens and calls Step, and only stepping moves them. A step is a sixtieth of a
// second, so 0.5 s is 30 steps, which is how frame numbers and halfway values are derived. Values
// partway are compared within this tolerance, while end values are mostly compared exactly,
// because a tween must land on its target without rounding drift.
constexpr float kTol = 1e-4f;

// Casts each integer from 0 up to InOutElastic, so it relies on the enumerators being contiguous
// and on that one being last. An ease added after it would not be visited here.
std::vector<Ease> AllEases() {
    std::vector<Ease> all;
    for (int i = 0; i <= static_cast<int>(Ease::InOutElastic); ++i) all.push_back(static_cast<Ease>(i));
    return all;
}

// The ends are compared exactly because a raw formula can miss them: 2^(10(t-1)) gives about
// 0.00098 at t = 0, not 0. A thousandth inside each end the value must still be within 0.02, so a
// curve cannot reach its exact end by a visible jump.
TEST(Easing, EveryCurveRunsFromZeroToOneWithoutAJumpAtEitherEnd) {
    std::set<std::string> names;
    for (Ease e : AllEases()) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(Evaluate(e, 0), 0.f);
        EXPECT_EQ(Evaluate(e, 1), 1.f);
        EXPECT_NEAR(Evaluate(e, 1e-3f), 0.f, 0.02f);
        EXPECT_NEAR(Evaluate(e, 1 - 1e-3f), 1.f, 0.02f);
        Ease back = Ease::Linear;
        // The name must survive the round trip through the parser, since data refers to an ease by
        // its name.
        EXPECT_TRUE(ParseEase(EaseName(e), back));
        EXPECT_EQ(back, e);
        names.insert(EaseName(e));
    }
    // The set drops duplicates, so equal sizes prove that no two eases share a name.
    EXPECT_EQ(names.size(), AllEases().size());
    // Starts from a recognisable value, so that a failed parse which still wrote to its output
    // would show.
    Ease unknown = Ease::OutBack;
    EXPECT_FALSE(ParseEase("easeSideways", unknown));
    EXPECT_EQ(unknown, Ease::OutBack);
}

TEST(Easing, CurvesHaveTheirStandardShapes) {
    struct Family {
        Ease in, out, inOut;
    };
    const Family families[] = {
        {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},         {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
        {Ease::InSine, Ease::OutSine, Ease::InOutSine},         {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack},         {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
        {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}};
    for (const Family& f : families) {
        SCOPED_TRACE(EaseName(f.in));
        // An in-out curve is symmetric, so it passes the middle at half time.
        EXPECT_NEAR(Evaluate(f.inOut, 0.5f), 0.5f, kTol);
        // Out is In turned round: out(t) = 1 - in(1 - t). For the quadratic pair at 0.3 that is 1
        // - 0.7 * 0.7 = 0.51.
        for (float t : {0.1f, 0.3f, 0.7f}) EXPECT_NEAR(Evaluate(f.out, t), 1 - Evaluate(f.in, 1 - t), kTol) << t;
    }
    EXPECT_NEAR(Evaluate(Ease::Linear, 0.3f), 0.3f, kTol);
    EXPECT_NEAR(Evaluate(Ease::OutQuad, 0.5f), 0.75f, kTol);
    EXPECT_NEAR(Evaluate(Ease::InCubic, 0.5f), 0.125f, kTol);
    // 1 - cos(45 degrees).
    EXPECT_NEAR(Evaluate(Ease::InSine, 0.5f), 0.2928932f, kTol);
    // Half time falls in the second bounce: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
    EXPECT_NEAR(Evaluate(Ease::OutBounce, 0.5f), 0.765625f, kTol);
    // 2^(10 * (0.5 - 1)) = 2^-5.
    EXPECT_NEAR(Evaluate(Ease::InExpo, 0.5f), 0.03125f, kTol);
    // Back with overshoot 1.70158 dips to about -0.0998 before heading for 1.
    float lowest = 0;
    // Samples the curve at 1001 points. The minimum starts at 0, so a curve that never went
    // negative would leave it there and fail. The dip also means that a tween with this ease
    // briefly moves away from its target.
    for (int i = 0; i <= 1000; ++i) lowest = std::min(lowest, Evaluate(Ease::InBack, i / 1000.f));
    EXPECT_NEAR(lowest, -0.0998f, 1e-3f);
}

TEST(Easing, NamesAreRegisteredForData) {
    auto rt = testing_support::MakeRuntime(1);
    const EnumInfo* info = rt->registry().Enum(typeid(Ease));
    ASSERT_NE(info, nullptr);
    // Turns true only when the name is present and carries the right value, so a missing name and
    // a wrong number both fail.
    bool found = false;
    for (auto& [name, value] : info->values)
        if (name == "easeInOutSine") found = value == static_cast<int>(Ease::InOutSine);
    EXPECT_TRUE(found);
    // Equal counts, so an ease left out of the registration shows even though one name is looked
    // up.
    EXPECT_EQ(info->values.size(), AllEases().size());
}

// Holds the runtime and a shortcut to its tweens. SetUp runs before each test, so ids, frame
// counts and running tweens do not leak from one test to the next.
class Tweening : public ::testing::Test {
protected:
    void SetUp() override {
        rt = testing_support::MakeRuntime(11);
        tweens = &Tweens::Of(*rt);
    }
    // The object is created in the active scene and the fixture keeps no pointer to it; the
    // reference is good until the scene destroys the object.
    GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
        return *rt->activeScene()->CreateObject(name, parent);
    }
    // The count is 0 before the first step, so after n steps in a test it reads n.
    int64_t Frame() const { return rt->time().frameCount; }
    std::unique_ptr<Runtime> rt;
    // Borrowed, not owned: it is taken from the runtime above.
    Tweens* tweens = nullptr;
};

TEST_F(Tweening, ATweenCountsFromTheFrameAfterItIsMadeAndEndsExactlyOnTime) {
    GameObject& body = Make("body");
    body.SetLocalPosition({2, 0, 3});
    int starts = 0, updates = 0;
    int64_t completedAt = -1;
    int id = tweens->MoveLocalY(body, 1, 0.5f)
                 .OnStart([&] { ++starts; })
                 .OnUpdate([&] { ++updates; })
                 .OnComplete([&] { completedAt = Frame(); })
                 .Id();
    // Ids are positive, which leaves 0 and -1 free to mean no tween.
    EXPECT_GT(id, 0);
    EXPECT_TRUE(tweens->IsTweening(id));
    // 15 of 30 frames with no ease set: the motion is linear, so y is at half.
    Step(*rt, 15);
    EXPECT_NEAR(body.localPosition().y, 0.5f, kTol);
    EXPECT_EQ(body.localPosition().x, 2.f);  // only y is driven
    EXPECT_EQ(body.localPosition().z, 3.f);
    // 29 frames in, one short of the end: completion must not come early.
    Step(*rt, 14);
    EXPECT_EQ(completedAt, -1);
    Step(*rt);
    EXPECT_EQ(completedAt, 30);
    // Exact on purpose: the last update writes the target itself.
    EXPECT_EQ(body.localPosition().y, 1.f);
    EXPECT_EQ(starts, 1);
    // The finishing frame counts as an update too, so there are 30 and not 29.
    EXPECT_EQ(updates, 30);
    EXPECT_FALSE(tweens->IsTweening(id));
    EXPECT_EQ(tweens->Count(), 0u);
}

TEST_F(Tweening, PingPongGoesThereAndBack) {
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    int64_t aDone = -1;
    // The argument counts passes: 2 is once there and once back, 60 frames in all. Without an
    // argument, as for b below, it never ends.
    tweens->Scale(a, {2, 2, 2}, 0.5f).PingPong(2).OnComplete([&] { aDone = Frame(); });
    int bId = tweens->Scale(b, {3, 3, 3}, 0.5f).SetEase(Ease::InOutSine).PingPong().Id();
    Step(*rt, 15);
    EXPECT_NEAR(a.localScale().x, 1.5f, kTol);
    Step(*rt, 15);
    EXPECT_NEAR(a.localScale().x, 2.f, kTol);
    EXPECT_NEAR(b.localScale().x, 3.f, kTol);
    Step(*rt, 15);
    EXPECT_NEAR(a.localScale().x, 1.5f, kTol);
    EXPECT_NEAR(b.localScale().x, 2.f, kTol);  // InOutSine is halfway at half time, on the way back too
    Step(*rt, 15);
    EXPECT_EQ(aDone, 60);
    EXPECT_EQ(a.localScale(), Vec3(1, 1, 1));  // an even ping-pong ends where it began
    EXPECT_NEAR(b.localScale().x, 1.f, kTol);
    // 330 more frames make 390, or 13 passes. An odd number leaves b at the far end.
    Step(*rt, 30 * 11);
    EXPECT_NEAR(b.localScale().x, 3.f, kTol);  // forever
    EXPECT_TRUE(tweens->IsTweening(bId));
}

TEST_F(Tweening, RepeatRestartsEachPassFromTheStartValue) {
    GameObject& spin = Make("spin");
    GameObject& twice = Make("twice");
    spin.SetLocalRotation(10);
    // One turn takes 0.8 s, or 48 frames, and starts at 10 degrees.
    tweens->RotateZBy(spin, 360, 0.8f).Repeat();
    int64_t done = -1;
    tweens->RotateZBy(twice, -90, 0.5f).Repeat(2).OnComplete([&] { done = Frame(); });
    Step(*rt, 24);
    // Half a turn: 10 + 180.
    EXPECT_NEAR(spin.localRotation(), 190.f, 1e-3f);
    Step(*rt, 48);
    // 72 frames are one and a half passes. The angle reads 190 again because a pass restarts from
    // 10; adding up would give 550.
    EXPECT_NEAR(spin.localRotation(), 190.f, 1e-3f);
    EXPECT_EQ(done, 60);
    // For the same reason two passes of -90 end at -90 and not at -180.
    EXPECT_EQ(twice.localRotation(), -90.f);
}

TEST_F(Tweening, ADelayedTweenStartsAfterItsDelayFromWhereTheTargetIsThen) {
    GameObject& coin = Make("coin");
    int64_t startedAt = -1, doneAt = -1;
    // The delay is 15 frames and the move 30, so it starts at frame 15 and ends at frame 45.
    tweens->Move(coin, {4, 0, 0}, 0.5f).SetDelay(0.25f).OnStart([&] { startedAt = Frame(); }).OnComplete([&] {
        doneAt = Frame();
    });
    Step(*rt, 10);
    // Nothing is written during the delay, so other code is free to move the target.
    EXPECT_EQ(coin.position().x, 0.f);
    coin.SetPosition({1, 0, 0});  // something else moves it during the delay
    Step(*rt, 5);
    EXPECT_EQ(startedAt, 15);
    EXPECT_NEAR(coin.position().x, 1.f, kTol);
    Step(*rt, 15);
    // Halfway between the 1 found at the start and 4. A start value read when the tween was made
    // would give 2.
    EXPECT_NEAR(coin.position().x, 2.5f, kTol);
    Step(*rt, 15);
    EXPECT_EQ(doneAt, 45);
    EXPECT_EQ(coin.position().x, 4.f);
}

TEST_F(Tweening, CancellingByTargetReachesValueTweensAndRunsNoCompletion) {
    GameObject& panel = Make("panel");
    GameObject& other = Make("other");
    float alpha = -1;
    int completions = 0, values = 0;
    // A value tween writes to no object itself; the panel passed here is what ties it to a cancel
    // by target.
    tweens
        ->Value(panel, 0.f, 1.f, 1,
                [&](float a) {
                    alpha = a;
                    ++values;
                })
        .OnComplete([&] { ++completions; });
    tweens->Scale(panel, {2, 2, 2}, 1).OnComplete([&] { ++completions; });
    bool otherDone = false;
    tweens->MoveLocalY(other, 1, 0.5f).OnComplete([&] { otherDone = true; });
    Step(*rt, 12);
    EXPECT_NEAR(alpha, 0.2f, kTol);
    EXPECT_TRUE(tweens->IsTweening(panel));
    tweens->Cancel(panel);
    EXPECT_FALSE(tweens->IsTweening(panel));
    float scaleAtCancel = panel.localScale().x;
    // Runs well past the natural end of both cancelled tweens, so a late update or completion
    // would be caught.
    Step(*rt, 90);
    EXPECT_EQ(values, 12);
    EXPECT_NEAR(alpha, 0.2f, kTol);
    EXPECT_EQ(panel.localScale().x, scaleAtCancel);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(otherDone);
}

TEST_F(Tweening, CancellingByIdSkipsCompletionAndNeverReachesAnotherTween) {
    GameObject& body = Make("body");
    bool completed = false;
    int id = tweens->MoveLocalY(body, 1, 0.5f).OnComplete([&] { completed = true; }).Id();
    Step(*rt, 6);
    tweens->Cancel(id);
    float y = body.localPosition().y;
    Step(*rt, 60);
    EXPECT_FALSE(completed);
    EXPECT_EQ(body.localPosition().y, y);

    // Ids are never reused: a stale id, -1 and a finished id cancel nothing.
    int next = tweens->MoveLocalY(body, 2, 0.5f).Id();
    // A new tween on the same body gets a new id, so the stale id held from before cannot stop it.
    EXPECT_NE(next, id);
    tweens->Cancel(id);
    tweens->Cancel(-1);
    tweens->Cancel(0);
    EXPECT_TRUE(tweens->IsTweening(next));
    Step(*rt, 30);
    EXPECT_EQ(body.localPosition().y, 2.f);
    tweens->Cancel(next);
}

TEST_F(Tweening, ACallbackMayCancelItsOwnTween) {
    GameObject& body = Make("body");
    bool completed = false;
    int updates = 0;
    // The callback captures this variable by reference and reads it during a step, by which time
    // the assignment below has been made.
    int id = -1;
    id = tweens->MoveLocalY(body, 1, 0.1f)
             .OnUpdate([&] {
                 // 0.1 s is 6 frames, so this cancels in the very update that would have completed
                 // the tween; the completion must then not run.
                 if (++updates == 6) tweens->Cancel(id);  // on its last update
             })
             .OnComplete([&] { completed = true; })
             .Id();
    bool applied = false;
    int selfStop = -1;
    // Starts after 12 frames, when the first tween is over. Its start callback cancels it before
    // the first value is handed out, so the setter must not be called at all.
    selfStop = tweens->Value(body, 0.f, 1.f, 0.5f, [&](float) { applied = true; })
                   .OnStart([&] { tweens->Cancel(body); })  // every tween on the body, itself too
                   .SetDelay(0.2f)
                   .Id();
    Step(*rt, 20);
    EXPECT_EQ(updates, 6);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(applied);
    EXPECT_FALSE(tweens->IsTweening(selfStop));
    EXPECT_EQ(tweens->Count(), 0u);
}

TEST_F(Tweening, CompletionCallbacksChainIntoABob) {
    GameObject& body = Make("body");
    std::vector<int> ids;
    std::vector<int64_t> starts;
    // Declared before they are filled because each one calls the other. They are captured by
    // reference and must outlive the chain.
    std::function<void()> up, down;
    up = [&] {
        ids.push_back(tweens->MoveLocalY(body, 1, 0.25f)
                          .SetEase(Ease::InOutSine)
                          .OnStart([&] { starts.push_back(Frame()); })
                          .OnComplete([&] { down(); })
                          .Id());
    };
    down = [&] {
        ids.push_back(tweens->MoveLocalY(body, 0, 0.25f)
                          .SetEase(Ease::InOutSine)
                          .OnStart([&] { starts.push_back(Frame()); })
                          .OnComplete([&] { up(); })
                          .Id());
    };
    up();
    Step(*rt, 15);
    EXPECT_EQ(body.localPosition().y, 1.f);
    Step(*rt, 15);  // a tween made in a callback first moves in the next frame; each link lasts 15 frames
    // The first link completes in frame 15 and makes the second, which starts in 16. The third is
    // made in frame 30 and has not started yet, hence three ids but two starts.
    EXPECT_EQ(starts, (std::vector<int64_t>{1, 16}));
    EXPECT_EQ(body.localPosition().y, 0.f);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(tweens->IsTweening(ids.back()));
    EXPECT_FALSE(tweens->IsTweening(ids[0]));
    tweens->Cancel(ids.back());
    Step(*rt, 60);
    EXPECT_EQ(ids.size(), 3u);  // the chain stopped with the cancelled link
    EXPECT_EQ(body.localPosition().y, 0.f);
}

TEST_F(Tweening, RealTimeTweensMoveWhileTheTimeScaleIsZero) {
    GameObject& panel = Make("panel");
    GameObject& unit = Make("unit");
    rt->time().timeScale = 0;
    bool panelDone = false;
    tweens->Scale(panel, {2, 2, 2}, 0.5f).SetIgnoreTimeScale().OnComplete([&] { panelDone = true; });
    // Follows the scaled clock, so it stands still during the next 30 frames and has used up none
    // of its time when the scale returns to 1.
    tweens->MoveLocalY(unit, 1, 0.5f);
    Step(*rt, 15);
    EXPECT_NEAR(panel.localScale().x, 1.5f, kTol);
    EXPECT_EQ(unit.localPosition().y, 0.f);
    Step(*rt, 15);
    EXPECT_TRUE(panelDone);
    EXPECT_EQ(unit.localPosition().y, 0.f);
    rt->time().timeScale = 1;
    Step(*rt, 15);
    EXPECT_NEAR(unit.localPosition().y, 0.5f, kTol);
}

TEST_F(Tweening, ADurationOfZeroCompletesOnItsFirstUpdate) {
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    rt->time().timeScale = 0;
    int done = 0;
    tweens->Scale(a, {3, 3, 3}, 0).OnComplete([&] { ++done; });
    // An endless ping-pong of no length would never finish, so it ends after a single pass, at the
    // far value. The time scale of 0 does not hold it back either.
    tweens->Scale(b, {4, 4, 4}, 0).PingPong().OnComplete([&] { ++done; });
    EXPECT_EQ(a.localScale().x, 1.f);  // not in the frame it was made
    Step(*rt);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(a.localScale().x, 3.f);
    EXPECT_EQ(b.localScale().x, 4.f);
    EXPECT_EQ(tweens->Count(), 0u);
}

TEST_F(Tweening, ATweenOnADestroyedTargetEndsSilently) {
    GameObject& unit = Make("unit");
    GameObject& body = Make("body", &unit);
    int updates = 0, completions = 0;
    int id = tweens->MoveLocalY(body, 1, 0.5f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; }).Id();
    float alpha = 0;
    tweens->Value(body, 0.f, 1.f, 0.5f, [&](float a) { alpha = a; }).OnComplete([&] { ++completions; });
    Step(*rt, 2);
    rt->activeScene()->Destroy(unit);  // the body goes with its parent at the end of the frame
    Step(*rt);
    EXPECT_EQ(updates, 3);  // still updated in the frame of the destroy
    EXPECT_FALSE(tweens->IsTweening(id));
    EXPECT_EQ(tweens->Count(), 0u);
    Step(*rt, 60);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completions, 0);
    // Shows that the value tween really ran before the destroy, so the zero completions cover both
    // tweens.
    EXPECT_GT(alpha, 0.f);
}

TEST_F(Tweening, AnAnchoredPositionMovesThroughTheAccessTheInterfaceProvides) {
    GameObject& coin = Make("coin");
    GameObject& plain = Make("plain");
    // Without an installed access: logged, nothing moves, callbacks still run.
    bool arrived = false;
    tweens->AnchoredPosition(coin, {100, 200}, 0.5f).OnComplete([&] { arrived = true; });
    // Checked before any step: the error is logged when the tween is made.
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "anchored-position"));
    Step(*rt, 30);
    EXPECT_TRUE(arrived);

    std::map<const GameObject*, Vec2> rects{{&coin, {10, 20}}};
    // The getter answers nullopt for an object without a rectangle, and the tween then never calls
    // the setter.
    tweens->SetAnchoredAccess({[&](GameObject& go) -> std::optional<Vec2> {
                                   auto it = rects.find(&go);
                                   if (it == rects.end()) return std::nullopt;
                                   return it->second;
                               },
                               [&](GameObject& go, Vec2 v) { rects[&go] = v; }});
    tweens->AnchoredPosition(coin, {110, 220}, 0.5f).SetEase(Ease::InOutQuad);
    tweens->AnchoredPosition(plain, {5, 5}, 0.5f);  // no rectangle: left alone
    Step(*rt, 15);
    // Halfway in time is halfway in value for an in-out ease: 10 + 100 / 2.
    EXPECT_NEAR(rects[&coin].x, 60.f, 1e-3f);
    EXPECT_NEAR(rects[&coin].y, 120.f, 1e-3f);
    Step(*rt, 15);
    EXPECT_EQ(rects[&coin], Vec2(110, 220));
    // Uses count because operator[] would insert the missing entry.
    EXPECT_EQ(rects.count(&plain), 0u);

    // An explicit getter and setter pair works without any installed access.
    Vec2 own{0, 0};
    tweens->AnchoredPosition(
        plain, {-30, 60}, 0.25f, [&] { return own; }, [&](Vec2 v) { own = v; });
    Step(*rt, 15);
    EXPECT_EQ(own, Vec2(-30, 60));
}

TEST_F(Tweening, ColourAndVectorValueTweensInterpolateEveryChannel) {
    GameObject& label = Make("label");
    Color c;
    Vec3 v;
    // Channels differ in direction and range, so one that was skipped or swapped would show.
    tweens->Value(label, Color(1, 0, 0, 0), Color(0, 1, 0.5f, 1), 0.5f, [&](Color x) { c = x; });
    tweens->Value(label, Vec3(0, 0, 0), Vec3(2, -4, 6), 0.5f, [&](Vec3 x) { v = x; });
    Step(*rt, 15);
    EXPECT_NEAR(c.r, 0.5f, kTol);
    EXPECT_NEAR(c.g, 0.5f, kTol);
    EXPECT_NEAR(c.b, 0.25f, kTol);
    EXPECT_NEAR(c.a, 0.5f, kTol);
    EXPECT_NEAR(v.y, -2.f, kTol);
    EXPECT_NEAR(v.z, 3.f, kTol);
}

/// Swings its object the way a unit's sword does: each step starts a tween and waits as long.
class Swinger : public Component {
public:
    static void Describe(FieldTable&) {}
    std::vector<float> stepStarts;  // the angle each step's tween starts from
    // A routine that makes one tween per angle and then waits for the tween's own length. The next
    // tween reads its start angle when it starts, so the tween must have written its exact end by
    // then.
    Routine Swing() {
        for (float angle : {-28.f, 62.f, 0.f}) {
            Tweens::Of(*this).RotateZ(gameObject(), angle, 0.1f).SetEase(Ease::OutQuad).OnStart([this] {
                stepStarts.push_back(gameObject().localRotation());
            });
            co_await WaitSeconds(0.1f);
        }
    }
};

TEST_F(Tweening, ATweenAndAWaitOfTheSameLengthEndInTheSameFrame) {
    rt->registry().RegisterComponent<Swinger>("Swinger");
    auto* s = Make("sword").AddComponent<Swinger>();
    RoutineHandle h = StartRoutine(s->Swing());
    // Three swings of 6 frames each.
    Step(*rt, 18);
    EXPECT_EQ(s->stepStarts, (std::vector<float>{0, -28, 62}));  // each step starts from the exact end of the last
    EXPECT_FALSE(IsRunning(h));
    EXPECT_EQ(s->gameObject().localRotation(), 0.f);
    EXPECT_EQ(tweens->Count(), 0u);
}

TEST_F(Tweening, ACallbackThatThrowsEndsOnlyItsTween) {
    GameObject& a = Make("a");
    GameObject& b = Make("b");
    int id = tweens->MoveLocalY(a, 1, 0.5f).OnUpdate([] { throw std::runtime_error("bad update"); }).Id();
    tweens->MoveLocalY(b, 1, 0.5f);
    // The throwing tween ends at its first update, while b runs its full 30 frames.
    Step(*rt, 30);
    EXPECT_FALSE(tweens->IsTweening(id));
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "bad update"));
    EXPECT_EQ(b.localPosition().y, 1.f);
}

}  // namespace
