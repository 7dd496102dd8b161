// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/support/Harness.h"
#include "tests/support/TracedTest.h"

using namespace engine;
using testing_support::LoadFixtureScene;
using testing_support::Step;
using testing_support::Trace;

namespace {

/// Records every contact it hears of as "label:Enter:other" or "label:Exit:other"; can switch a collider off when a
/// contact begins.
class Probe : public Component {
public:
    static void Describe(FieldTable& t) {
        t.Add("label", &Probe::label);
        t.Add("disableOnEnter", &Probe::disableOnEnter);
    }
    std::string label = "?";
    Ref<Collider2D> disableOnEnter;
    int enters = 0, exits = 0;

    void OnTriggerEnter2D(Collider2D& other) override {
        ++enters;
        Trace(label + ":Enter:" + other.gameObject().name());
        if (auto* c = disableOnEnter.get()) c->SetEnabled(false);
    }
    void OnTriggerExit2D(Collider2D& other) override {
        ++exits;
        Trace(label + ":Exit:" + other.gameObject().name());
    }
};

/// Walks its object down by moving the transform each frame, as the game's units do; stops inside a trigger.
class Walker : public Component {
public:
    static void Describe(FieldTable& t) {
        t.Add("speed", &Walker::speed);
        t.Add("stopInTrigger", &Walker::stopInTrigger);
    }
    float speed = 1.f;  // world units per scaled second
    bool stopInTrigger = false;
    int inside = 0;

    void Update() override {
        if (stopInTrigger && inside > 0) return;
        GameObject& go = gameObject();
        go.SetPosition(go.position() + Vec3(0.f, -speed * runtime().time().deltaTime, 0.f));
    }
    void OnTriggerEnter2D(Collider2D&) override { ++inside; }
    void OnTriggerExit2D(Collider2D&) override { --inside; }
};

class Physics : public testing_support::TracedTest {
protected:
    Physics() : TracedTest(5) {}
    void SetUp() override {
        TracedTest::SetUp();
        rt->registry().RegisterComponent<Probe>("Probe");
        rt->registry().RegisterComponent<Walker>("Walker");
    }
    Probe& ProbeOf(const std::string& name) { return Comp<Probe>(name); }
    /// Steps until the predicate holds, at most `limit` frames; false when it never did.
    template <class F>
    bool StepUntil(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step(*rt);
        }
        return done();
    }
};

// A fortress-like static trigger and a unit: a root with the body and a child with the collider, as the game builds
// units. The unit starts at `unitY`.
std::string FortressScene(float unitY, const std::string& unitRootExtra = "") {
    return R"({"objects": [
        {"name": "fortress", "position": [0, -2.6], "components": [
            {"type": "Collider2D", "size": [6, 0.6], "isTrigger": true}, {"type": "Probe", "label": "fortress"}]},
        {"name": "unit", "position": [0, )" +
           std::to_string(unitY) + R"(], "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "constraints": "FreezePositionX|FreezeRotation"},
            {"type": "Probe", "label": "root"})" +
           unitRootExtra + R"(],
         "children": [{"name": "body", "components": [
            {"type": "Collider2D", "shape": "Circle", "radius": 0.3}, {"type": "Probe", "label": "unit"}]}]}
    ]})";
}

const std::vector<std::string> kEnterBoth = {"fortress:Enter:body", "root:Enter:fortress", "unit:Enter:fortress"};
const std::vector<std::string> kExitBoth = {"fortress:Exit:body", "root:Exit:fortress", "unit:Exit:fortress"};

TEST_F(Physics, AuthoredFieldsAreReadFromDataAndGravityPullsDynamicBodies) {
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "crate", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic", "mass": 3,
            "gravityScale": 0.5, "constraints": "FreezePositionY|FreezeRotation", "velocity": [1, 2],
            "angularVelocity": 90, "simulated": false}]},
        {"name": "ball", "components": [{"type": "Rigidbody2D"}, {"type": "Collider2D", "shape": "Circle",
            "radius": 0.25, "offset": [0.5, 0], "isTrigger": true, "enabled": false}]}
    ]})");
    auto& crate = Comp<Rigidbody2D>("crate");
    EXPECT_EQ(crate.bodyType(), RigidbodyType2D::Kinematic);
    EXPECT_FLOAT_EQ(crate.mass(), 3.f);
    EXPECT_FLOAT_EQ(crate.gravityScale(), 0.5f);
    EXPECT_EQ(crate.constraints(), RigidbodyConstraints2D::FreezePositionY | RigidbodyConstraints2D::FreezeRotation);
    EXPECT_EQ(crate.velocity(), Vec2(1, 2));
    EXPECT_FLOAT_EQ(crate.angularVelocity(), 90.f);
    EXPECT_FALSE(crate.simulated());
    auto& col = Comp<Collider2D>("ball");
    EXPECT_EQ(col.shape(), ColliderShape2D::Circle);
    EXPECT_FLOAT_EQ(col.radius(), 0.25f);
    EXPECT_EQ(col.offset(), Vec2(0.5f, 0));
    EXPECT_TRUE(col.isTrigger());
    EXPECT_FALSE(col.enabled());
    EXPECT_EQ(col.attachedRigidbody(), nullptr);  // switched off: not in the world

    // Constraints are a value: save, add a flag, restore.
    RigidbodyConstraints2D saved = crate.constraints();
    crate.SetConstraints(saved | RigidbodyConstraints2D::FreezePositionX);
    EXPECT_TRUE(HasConstraint(crate.constraints(), RigidbodyConstraints2D::FreezePosition));
    crate.SetConstraints(saved);
    EXPECT_EQ(crate.constraints(), saved);

    // Not simulated: the kinematic crate stays put despite its velocity; the ball falls under gravity.
    Step(*rt, 60);
    EXPECT_EQ(Obj("crate").position(), Vec3(0, 0, 0));
    float y = Obj("ball").position().y;
    EXPECT_LT(y, -4.5f);  // about 9.81 / 2 after one second
    EXPECT_GT(y, -5.5f);
    EXPECT_FLOAT_EQ(Obj("ball").position().x, 0.f);

    // A constraint name that is not one of the listed combinations is a data error naming the field.
    try {
        std::string bad = R"({"objects": [{"name": "x", "components": [
            {"type": "Rigidbody2D", "constraints": "FreezeRotation|FreezePositionX"}]}]})";
        LoadFixtureScene(*rt, bad, "Bad");
        FAIL() << "expected a data error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.path, "/objects/0/components/0/constraints");
    }
}

enum class Approach { Velocity, MovedTransform, TriggerMovesOntoUnit };

std::string NameOf(Approach a) {
    switch (a) {
        case Approach::Velocity: return "UnitWalksByVelocity";
        case Approach::MovedTransform: return "UnitIsMovedByItsTransform";
        case Approach::TriggerMovesOntoUnit: return "TriggerMovesOntoTheUnit";
    }
    return "Unknown";
}
void PrintTo(Approach a, std::ostream* os) { *os << NameOf(a); }

class PhysicsApproach : public Physics, public ::testing::WithParamInterface<Approach> {};

TEST_P(PhysicsApproach, UnitReportsOneBeginAndOneEndAgainstAStaticTrigger) {
    Approach how = GetParam();
    float startY = how == Approach::TriggerMovesOntoUnit ? 0.f : 1.f;
    std::string extra;
    if (how == Approach::MovedTransform) extra = R"(, {"type": "Walker", "speed": 2})";
    LoadFixtureScene(*rt, FortressScene(startY, extra));
    if (how == Approach::Velocity) Comp<Rigidbody2D>("unit").SetVelocity({0, -2});

    auto entered = [&] { return ProbeOf("fortress").enters > 0; };
    if (how == Approach::TriggerMovesOntoUnit) {
        Step(*rt, 10);
        EXPECT_TRUE(trace.empty());
        Obj("fortress").SetPosition({0, 0.2f, 0});  // game code moves the static trigger onto the resting unit
    }
    ASSERT_TRUE(StepUntil(entered));
    EXPECT_EQ(trace, kEnterBoth);  // listing order: the fortress first, then the unit's root, then its body
    trace.clear();

    if (how == Approach::TriggerMovesOntoUnit) Obj("fortress").SetPosition({0, 5, 0});
    ASSERT_TRUE(StepUntil([&] { return ProbeOf("fortress").exits > 0; }));
    EXPECT_EQ(trace, kExitBoth);
    Step(*rt, 60);
    EXPECT_EQ(ProbeOf("fortress").enters, 1);
    EXPECT_EQ(ProbeOf("fortress").exits, 1);
    EXPECT_EQ(ProbeOf("body").enters, 1);
    EXPECT_EQ(ProbeOf("body").exits, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsApproach,
                         ::testing::Values(Approach::Velocity, Approach::MovedTransform,
                                           Approach::TriggerMovesOntoUnit),
                         [](const auto& info) { return NameOf(info.param); });

enum class Leave { DisableCollider, SimulatedOff, DeactivateUnit, Destroy, DyingThenDestroy, OffThenDyingThenDestroy };

struct LeaveCase {
    Leave how;
    float timeScale;
};

std::string NameOf(const LeaveCase& c) {
    std::string how;
    switch (c.how) {
        case Leave::DisableCollider: how = "DisableCollider"; break;
        case Leave::SimulatedOff: how = "SimulatedOff"; break;
        case Leave::DeactivateUnit: how = "DeactivateUnit"; break;
        case Leave::Destroy: how = "Destroy"; break;
        case Leave::DyingThenDestroy: how = "DyingThenDestroy"; break;
        case Leave::OffThenDyingThenDestroy: how = "OffThenDyingThenDestroy"; break;
    }
    return how + (c.timeScale > 0 ? "WhileRunning" : "WhilePaused");
}
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << NameOf(c); }

class PhysicsLeave : public Physics, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsLeave, EveryWayOutEndsTheContactExactlyOnceAtAnyTimeScale) {
    LeaveCase p = GetParam();
    LoadFixtureScene(*rt, FortressScene(-2.6f));
    Step(*rt, 2);
    ASSERT_EQ(trace, kEnterBoth);
    trace.clear();
    rt->time().timeScale = p.timeScale;
    Step(*rt);

    auto& col = Comp<Collider2D>("body");
    auto& rb = Comp<Rigidbody2D>("unit");
    // A dying unit switches its collider off and takes its body out of the simulation, in either order, and is
    // destroyed a little later.
    switch (p.how) {
        case Leave::DisableCollider:
            col.SetEnabled(false);
            break;
        case Leave::SimulatedOff:
            rb.SetSimulated(false);
            break;
        case Leave::DeactivateUnit:
            Obj("unit").SetActive(false);
            break;
        case Leave::Destroy:
            break;
        case Leave::DyingThenDestroy:
            col.SetEnabled(false);
            rb.SetSimulated(false);
            break;
        case Leave::OffThenDyingThenDestroy:
            rb.SetSimulated(false);
            col.SetEnabled(false);
            break;
    }
    if (p.how != Leave::Destroy) {
        EXPECT_EQ(trace, kExitBoth) << "delivered when the call returns";
    }
    bool destroy =
        p.how == Leave::Destroy || p.how == Leave::DyingThenDestroy || p.how == Leave::OffThenDyingThenDestroy;
    if (destroy) {
        Probe& fortress = ProbeOf("fortress");
        Step(*rt, 3);
        scene().Destroy(Obj("unit"));
        Step(*rt);
        EXPECT_EQ(scene().FindObject("unit"), nullptr);
        EXPECT_EQ(fortress.exits, 1);
        EXPECT_EQ(fortress.enters, 1);
    }
    Step(*rt, 30);
    EXPECT_EQ(trace, kExitBoth);
    EXPECT_EQ(ProbeOf("fortress").exits, 1);
    EXPECT_EQ(rt->GetService<Physics2D>()->BodyCount(), destroy ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsLeave,
                         ::testing::Values(LeaveCase{Leave::DisableCollider, 1}, LeaveCase{Leave::DisableCollider, 0},
                                           LeaveCase{Leave::SimulatedOff, 1}, LeaveCase{Leave::SimulatedOff, 0},
                                           LeaveCase{Leave::DeactivateUnit, 1}, LeaveCase{Leave::DeactivateUnit, 0},
                                           LeaveCase{Leave::Destroy, 1}, LeaveCase{Leave::Destroy, 0},
                                           LeaveCase{Leave::DyingThenDestroy, 1}, LeaveCase{Leave::DyingThenDestroy, 0},
                                           LeaveCase{Leave::OffThenDyingThenDestroy, 1},
                                           LeaveCase{Leave::OffThenDyingThenDestroy, 0}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(Physics, ComingBackBeginsAgainAtTheNextStep) {
    LoadFixtureScene(*rt, FortressScene(-2.6f));
    Step(*rt, 2);
    auto& col = Comp<Collider2D>("body");
    auto& rb = Comp<Rigidbody2D>("unit");
    col.SetEnabled(false);
    rb.SetSimulated(false);
    trace.clear();
    col.SetEnabled(true);
    rb.SetSimulated(true);
    EXPECT_TRUE(trace.empty());
    Step(*rt);
    EXPECT_EQ(trace, kEnterBoth);
}

TEST_F(Physics, ChildColliderJoinsTheParentBodyAndItsBobDoesNotEndTheContact) {
    // The child is scaled 2: a circle of radius 0.25 reaches 0.5, enough to touch the fortress's top edge (-2.3)
    // from a root at -1.85; unscaled it would not.
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "fortress", "position": [0, -2.6], "components": [
            {"type": "Collider2D", "size": [6, 0.6], "isTrigger": true}, {"type": "Probe", "label": "fortress"}]},
        {"name": "unit", "position": [0, -1.85], "components": [{"type": "Rigidbody2D", "gravityScale": 0}],
         "children": [{"name": "body", "scale": [2, 2, 1], "components": [
            {"type": "Collider2D", "shape": "Circle", "radius": 0.25}, {"type": "Probe", "label": "unit"}]}]}
    ]})");
    auto& col = Comp<Collider2D>("body");
    EXPECT_EQ(col.attachedRigidbody(), &Comp<Rigidbody2D>("unit"));
    Step(*rt, 2);
    ASSERT_EQ(trace, (std::vector<std::string>{"fortress:Enter:body", "unit:Enter:fortress"}));
    trace.clear();

    // The body bobs, squashes and swings under the root for a while: the shape stays where it was fixed.
    GameObject& body = *Obj("unit").FindChild("body");
    for (int i = 0; i < 120; ++i) {
        float t = i / 60.f;
        body.SetLocalPosition({0, 0.4f * std::sin(t * 8.f), 0});
        body.SetLocalRotation(60.f * std::sin(t * 5.f));
        body.SetLocalScale({2.2f, 1.8f, 1});
        Step(*rt);
    }
    EXPECT_TRUE(trace.empty());
    EXPECT_FLOAT_EQ(Obj("unit").position().y, -1.85f);

    // Moving the root does move the shape.
    Obj("unit").SetPosition({0, 1, 0});
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"fortress:Exit:body", "unit:Exit:fortress"}));
}

TEST_F(Physics, TwoSolidUnitsQueueInsteadOfOverlappingAndReportNothing) {
    // The front unit stands; the one behind walks into it as the game's units walk (moving the transform).
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "front", "position": [0, 0], "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "constraints": "FreezePositionX|FreezeRotation"},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.3}, {"type": "Probe", "label": "front"}]},
        {"name": "back", "position": [0.1, 1.5], "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "constraints": "FreezePositionX|FreezeRotation"},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.3}, {"type": "Probe", "label": "back"},
            {"type": "Walker", "speed": 1}]}
    ]})");
    float minGap = 10.f;
    for (int i = 0; i < 240; ++i) {
        Step(*rt);
        minGap = std::min(minGap, Vec3::Distance(Obj("front").position(), Obj("back").position()));
    }
    EXPECT_GT(minGap, 0.6f - 0.06f);  // radii 0.3 + 0.3, a few centimetres of give
    EXPECT_GT(Obj("back").position().y, Obj("front").position().y);
    EXPECT_LT(Obj("front").position().y, -0.5f);  // pushed along by the walker
    EXPECT_TRUE(trace.empty());                   // solid against solid only pushes
}

TEST_F(Physics, AQueueOfWalkingUnitsHoldsAtASolidWallInsideTheTrigger) {
    // Each unit stops once its root hears of the trigger (a root is told of its child collider's contacts); the ones
    // behind keep walking into the queue. A solid wall under the trigger's top edge keeps the front unit inside.
    std::string units;
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i);
        units += R"(, {"name": "u)" + n + R"(", "position": [0, )" + n + R"(], "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "constraints": "FreezePositionX|FreezeRotation"},
            {"type": "Walker", "stopInTrigger": true}],
         "children": [{"name": "body", "components": [
            {"type": "Collider2D", "shape": "Circle", "radius": 0.3}, {"type": "Probe", "label": "u)" +
                 n + R"("}]}]})";
    }
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "fortress", "position": [0, -2.6], "components": [
            {"type": "Collider2D", "size": [6, 0.6], "isTrigger": true}],
         "children": [{"name": "wall", "position": [0, -0.25], "components": [
            {"type": "Collider2D", "size": [6, 0.2]}]}]})" +
                              units + "]}");
    Step(*rt, 15 * 60);
    EXPECT_EQ(trace, (std::vector<std::string>{"u0:Enter:fortress"}));  // the wall reports nothing; u0 never leaves
    EXPECT_NEAR(Obj("u0").position().y, -2.75f + 0.3f, 0.02f);          // resting on the wall
    for (int i = 1; i < 4; ++i) {
        float gap = Obj("u" + std::to_string(i)).position().y - Obj("u" + std::to_string(i - 1)).position().y;
        EXPECT_GT(gap, 0.6f - 0.1f) << "u" << i;  // diameters 0.6: queued behind, not through
        EXPECT_EQ(Obj("u" + std::to_string(i)).position().x, 0.f);
    }
}

TEST_F(Physics, FreezePositionXHoldsTheBodysXWhilePushed) {
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        std::string c = frozen ? R"("FreezePositionX|FreezeRotation")" : R"("FreezeRotation")";
        auto unit = [&](const std::string& name, const std::string& pos, const std::string& velocity) {
            return R"({"name": ")" + name + R"(", "position": )" + pos + R"(, "components": [
                {"type": "Rigidbody2D", "gravityScale": 0, "velocity": )" +
                   velocity + R"(, "constraints": )" + c + R"(},
                {"type": "Collider2D", "shape": "Circle", "radius": 0.3}]})";
        };
        std::string json = R"({"objects": [)" + unit("front", "[0, 0]", "[0, 0]") + ", " +
                           unit("back", "[0.25, 1.2]", "[0.1, -1]") + "]}";
        LoadFixtureScene(*rt, json, frozen ? "Frozen" : "Free");
        Step(*rt, 120);
        float yBack = Obj("back").position().y;
        EXPECT_LT(yBack, 0.6f);  // it moved down and pushed
        if (frozen) {
            EXPECT_EQ(Obj("front").position().x, 0.f);
            EXPECT_EQ(Obj("back").position().x, 0.25f);
            EXPECT_EQ(Comp<Rigidbody2D>("back").velocity().x, 0.f);
            EXPECT_LT(Obj("front").position().y, -0.1f);  // pushed down instead of aside
        } else {
            EXPECT_LT(Obj("front").position().x, -0.01f);  // the glancing push shoves it aside
        }
    }
}

TEST_F(Physics, OneStepDeliversEndsBeforeBeginsInListingOrder) {
    // The unit jumps from the upper trigger into the lower one in a single step.
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "T2", "position": [0, -0.55], "components": [
            {"type": "Collider2D", "size": [2, 0.9], "isTrigger": true}, {"type": "Probe", "label": "T2"}]},
        {"name": "unit", "position": [0, 0.12], "components": [
            {"type": "Rigidbody2D", "gravityScale": 0}, {"type": "Collider2D", "shape": "Circle", "radius": 0.05},
            {"type": "Probe", "label": "unit"}]},
        {"name": "T1", "position": [0, 0.5], "components": [
            {"type": "Collider2D", "size": [2, 1], "isTrigger": true}, {"type": "Probe", "label": "T1"}]}
    ]})");
    Step(*rt, 2);
    ASSERT_EQ(trace, (std::vector<std::string>{"unit:Enter:T1", "T1:Enter:unit"}));
    trace.clear();
    Obj("unit").SetPosition({0, -0.08f, 0});
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"unit:Exit:T1", "T1:Exit:unit", "T2:Enter:unit", "unit:Enter:T2"}));
}

TEST_F(Physics, AColliderSwitchedOffWhileBeginsAreDeliveredStillSeesItsBeginFirst) {
    // Two units enter in the same step; the fortress's first begin switches the second unit's collider off.
    LoadFixtureScene(*rt, R"({"objects": [
        {"name": "fortress", "components": [{"type": "Collider2D", "size": [4, 1], "isTrigger": true},
            {"type": "Probe", "label": "fortress", "disableOnEnter": "#b"}]},
        {"name": "a", "position": [-1, 0], "components": [{"type": "Rigidbody2D", "gravityScale": 0},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.2}, {"type": "Probe", "label": "a"}]},
        {"name": "b", "id": "b", "position": [1, 0], "components": [{"type": "Rigidbody2D", "gravityScale": 0},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.2}, {"type": "Probe", "label": "b"}]}
    ]})");
    Step(*rt);
    EXPECT_EQ(trace, (std::vector<std::string>{"fortress:Enter:a", "fortress:Enter:b", "a:Enter:fortress",
                                               "b:Enter:fortress", "fortress:Exit:b", "b:Exit:fortress"}));
    Step(*rt, 10);
    EXPECT_EQ(ProbeOf("b").enters, 1);
    EXPECT_EQ(ProbeOf("b").exits, 1);
    EXPECT_EQ(ProbeOf("a").exits, 0);
}

}  // namespace
