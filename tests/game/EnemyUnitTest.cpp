// SPDX-License-Identifier: MIT
// The enemy unit: its templates, walking and the x/z hold, the bob, the fortress contact and the sword swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/battle/RockBedManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/EnemyFixtures.h"
#include "tests/support/CaseNames.h"

using namespace engine;
using namespace enemy_fixtures;
using game::EnemyBehaviour;
using testing_support::Step;

namespace {

TEST(EnemyUnit, EveryKindIsADynamicUnitWithATaggedSolidBodyAndItsOwnLook) {
    auto rt = Field("");
    auto kinds = rt->assets().All<game::EnemySO>("enemy");
    ASSERT_FALSE(kinds.empty());
    // Sprite image names go into sets, so two kinds that share an image leave the set smaller than
    // the list of kinds. The size checks after the loop rely on that.
    std::set<std::string> bodies, swords;
    for (game::EnemySO* kind : kinds) {
        ASSERT_TRUE(kind->enemyTemplate) << "every kind names its unit template";
        EXPECT_GT(kind->health, 0);
        EXPECT_GT(kind->moveSpeed, 0.f);
        // The template is instantiated directly from the asset rather than through scene JSON, so
        // a kind added to the data is covered here without a new fixture.
        GameObject* root = rt->activeScene()->Instantiate(*kind->enemyTemplate.root, {1.f, 2.f, 0.f}, 0.f);
        SCOPED_TRACE(root->name());
        auto* rb = root->GetComponent<Rigidbody2D>();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
        EXPECT_EQ(rb->gravityScale(), 0.f);
        EXPECT_TRUE(HasConstraint(rb->constraints(), RigidbodyConstraints2D::FreezePositionX));

        GameObject* body = root->FindChild("body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->tag(), "Enemy");
        auto* collider = body->GetComponent<Collider2D>();
        ASSERT_NE(collider, nullptr);
        EXPECT_FALSE(collider->isTrigger());
        auto* unit = body->GetComponent<EnemyBehaviour>();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->enemyObject.get(), root);
        EXPECT_EQ(unit->Owner(), root);
        EXPECT_TRUE(unit->damageTextTemplate);
        EXPECT_TRUE(unit->coinSprite);
        ASSERT_NE(unit->swingPivot.get(), nullptr);
        EXPECT_TRUE(unit->swingPivot->IsChildOf(*body));
        GameObject* flash = body->FindChild("hit_vfx");
        ASSERT_NE(flash, nullptr);
        EXPECT_FALSE(flash->activeSelf()) << "the hit flash waits switched off";

        bodies.insert(body->GetComponent<SpriteRenderer>()->sprite->image);
        swords.insert(unit->swingPivot->GetComponentInChildren<SpriteRenderer>()->sprite->image);
    }
    EXPECT_EQ(bodies.size(), kinds.size()) << "every kind has a body of its own";
    EXPECT_EQ(swords.size(), kinds.size()) << "and a weapon of its own";
}

TEST(EnemyUnit, WalksDownAtItsSpeedAndOnlyItsVerticalMovementSurvivesAFrame) {
    auto rt = Field(Unit("u", 0.5f, 3.f, "goblin", {{"moveSpeed", "1.5"}}));
    GameObject* root = Root(*rt, "u");
    // Sixty steps are one second, so at speed 1.5 the unit goes from y 3 to about 1.5. The
    // tolerance of 0.03 leaves room for roughly one frame of walking, 1.5 / 60 = 0.025.
    Step(*rt, 60);
    EXPECT_NEAR(root->position().y, 3.f - 1.5f, 0.03f);
    EXPECT_EQ(root->position().x, 0.5f);

    // A push sideways (a wind push moving the root, a shove through the body) is undone after every update.
    root->SetPosition({1.2f, root->position().y, 0.7f});
    // Both routes of sideways movement are used at once: the position is set off the column and
    // off z 0, and the body is given a sideways velocity. One step must bring back x 0.5 and z 0
    // exactly and clear the x velocity.
    root->GetComponent<Rigidbody2D>()->SetVelocity({3.f, -0.25f});
    Step(*rt);
    EXPECT_EQ(root->position().x, 0.5f);
    EXPECT_EQ(root->position().z, 0.f);
    EXPECT_EQ(root->GetComponent<Rigidbody2D>()->velocity().x, 0.f);
}

TEST(EnemyUnit, BobsWithAJitteredHalfTimeAroundTheBodysRestPlaceWithoutAJump) {
    auto rt = Field(Unit("u", 0.f, 3.f, "goblin", {{"moveSpeed", "0"}}));
    EnemyBehaviour* unit = Unit(*rt, "u");
    GameObject& body = unit->gameObject();
    // The rest height is read before the first step, while the bob has not yet moved the body. The
    // bounds below are measured from it.
    float rest = body.localPosition().y;
    float lo = rest, hi = rest, largestStep = 0;
    for (int i = 0; i < 120; ++i) {
        const float before = body.localPosition().y;
        Step(*rt);
        lo = std::min(lo, body.localPosition().y);
        hi = std::max(hi, body.localPosition().y);
        // The largest move within one frame is kept for the whole run, so a jump at the seam
        // between two loops shows up even when the highest and lowest points are right.
        largestStep = std::max(largestStep, std::fabs(body.localPosition().y - before));
    }
    EXPECT_NEAR(hi, rest + unit->walkBobOffsetY, 1e-4f);
    EXPECT_NEAR(lo, rest - unit->walkBobOffsetY, 1e-4f);
    // A sine half from bottom to top over the half time moves at most pi/2 x its height / the half time.
    const float ordinary = 1.5708f * 2 * unit->walkBobOffsetY / unit->BobHalfTime() / 60.f;
    EXPECT_LE(largestStep, ordinary * 1.02f) << "each loop goes on from where the last one ended";
    // The half time in use must differ from the configured one, which proves the jitter was
    // applied, and must stay within 0.05 of it. The extra 1e-6 only absorbs float rounding.
    EXPECT_NE(unit->BobHalfTime(), unit->walkBobHalfTime);
    EXPECT_LE(std::fabs(unit->BobHalfTime() - unit->walkBobHalfTime), 0.05f + 1e-6f);
}

/// One swing case: the behaviour's angle settings and the turning points the sword must pass through exactly.
struct SwingCase {
    const char* name;
    Overrides set;
    std::vector<float> stops;  // the angles the sword reaches exactly, in order
    // The largest angle of the first swing: hit angle plus overshoot, 62 + 6 = 68, or the hit
    // angle alone, 62, when there is no overshoot.
    float maxAngle;
    float strikeEvery;  // scaled seconds between two strikes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.name; }

class SwordSwing : public ::testing::TestWithParam<SwingCase> {};

TEST_P(SwordSwing, PassesTheStrikeAnglesInOrderAndStrikesOnItsCycle) {
    const SwingCase& c = GetParam();
    Overrides set = {{"moveSpeed", "3"}, {"attack", "7"}};
    // The case's overrides come after the shared ones and end up in the same JSON "set" object.
    set.insert(set.end(), c.set.begin(), c.set.end());
    auto rt = Field(Fortress() + ", " + Unit("u", 0.f, -1.3f, "goblin", set));
    EnemyBehaviour* unit = Unit(*rt, "u");
    std::vector<int> strikes;
    std::vector<int> amounts;
    // The frame number is stored with each strike. It later marks the end of the first swing and
    // gives the spacing between strikes.
    unit->onFortressDamage = [&](int amount) {
        strikes.push_back(static_cast<int>(rt->time().frameCount));
        amounts.push_back(amount);
    };
    GameObject& sword = *unit->swingPivot.get();
    std::vector<float> angles;
    int attackFrame = -1;
    for (int i = 0; i < 240; ++i) {
        Step(*rt);
        if (attackFrame < 0 && unit->IsAttacking()) attackFrame = static_cast<int>(rt->time().frameCount);
        // Angles are collected from the first attacking frame up to and including the frame of the
        // first strike. That last sample must be 0, so the strike lands when the sword is back at
        // rest and not when it passes the hit angle.
        bool firstSwing = strikes.empty() || strikes[0] == rt->time().frameCount;
        if (attackFrame >= 0 && firstSwing) angles.push_back(sword.localRotation());
    }
    ASSERT_GE(attackFrame, 0) << "the unit reached the fortress";
    // Three strikes give at least two intervals to compare. The 240 steps are four seconds, enough
    // for that at the longest cycle of 0.9 s.
    ASSERT_GE(strikes.size(), 3u);
    EXPECT_EQ(amounts[0], 7);

    // The first swing passes each stop exactly, in order, and turns no further than its largest stop.
    size_t at = 0;
    for (float stop : c.stops) {
        // The search for a stop starts where the previous one was found, which enforces the order.
        // It compares floats exactly, so a swing that only passes near an angle between two frames
        // fails. The swing has to land on each stop for at least one frame.
        auto it = std::find(angles.begin() + static_cast<long>(at), angles.end(), stop);
        ASSERT_NE(it, angles.end()) << "the swing never reaches " << stop;
        at = static_cast<size_t>(it - angles.begin());
    }
    EXPECT_FLOAT_EQ(*std::max_element(angles.begin(), angles.end()), c.maxAngle);
    EXPECT_EQ(angles.back(), 0.f);

    // Strikes follow the swing, then one every swing plus delay (each wait ends on a whole frame).
    for (size_t i = 1; i < strikes.size(); ++i)
        EXPECT_NEAR((strikes[i] - strikes[i - 1]) / 60.f, c.strikeEvery, 4 / 60.f) << "strike " << i;
}

// With these settings the stops are -28 (the windup turns away from the hit), 62, 62 + 6 = 68, -7
// for the recoil and 0 for rest.
const Overrides kAngles = {
    {"attackWindupAngleZ", "28"}, {"attackHitAngleZ", "62"}, {"attackOvershootZ", "6"}, {"attackRecoilBackZ", "7"}};
// Later entries are appended and not merged, so a repeated field appears twice in the JSON object.
// The cases that set the overshoot to 0 need the later value to win.
Overrides With(Overrides base, const Overrides& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The strike intervals show what each part of the cycle takes: dropping the delay shortens 0.9 s
// to 0.4 s, so the delay is 0.5 s, and dropping the overshoot saves 0.04 s. Either a zero
// overshoot angle or a zero overshoot time removes the 68 stop. Negative angle settings give the
// same swing as positive ones, so their sign does not matter.
INSTANTIATE_TEST_SUITE_P(
    EnemyUnit, SwordSwing,
    ::testing::Values(
        SwingCase{"overshoot", kAngles, {-28, 62, 68, -7, 0}, 68, 0.9f},
        SwingCase{"no_overshoot", With(kAngles, {{"attackOvershootZ", "0"}}), {-28, 62, -7, 0}, 62, 0.86f},
        SwingCase{"no_overshoot_time", With(kAngles, {{"overshootTime", "0"}}), {-28, 62, -7, 0}, 62, 0.86f},
        SwingCase{"negative_angles",
                  With(kAngles, {{"attackWindupAngleZ", "-28"}, {"attackHitAngleZ", "-62"}}),
                  {-28, 62, 68, -7, 0},
                  68,
                  0.9f},
        SwingCase{"no_delay", With(kAngles, {{"fortressHitDelay", "0"}}), {-28, 62, 68, -7, 0}, 68, 0.4f}),
    testing_support::CaseName());

TEST(EnemyUnit, AttacksWhileTouchingTheFortressAndWalksAgainWithAnEvenBobWhenPushedOut) {
    auto rt = Field(Fortress() + ", " + Unit("u", 0.f, -1.0f, "goblin", {{"moveSpeed", "2"}}));
    EnemyBehaviour* unit = Unit(*rt, "u");
    GameObject* root = Root(*rt, "u");
    GameObject& body = unit->gameObject();
    int strikes = 0;
    unit->onFortressDamage = [&](int) { ++strikes; };
    float rest = body.localPosition().y;
    const Vec3 restScale = body.localScale();
    // The half time starts out jittered. Without this check, the later comparison with the plain
    // half time could pass without anything having changed.
    EXPECT_NE(unit->BobHalfTime(), unit->walkBobHalfTime);

    // The counter limits the approach to about two seconds, so a unit that never arrives fails the
    // assertion below instead of hanging the test.
    int guard = 0;
    while (!unit->IsAttacking() && ++guard < 120) Step(*rt);
    ASSERT_TRUE(unit->IsAttacking());
    // A quarter of a second is allowed for the body to ease back. From then on its position and
    // scale are compared exactly, as nothing may move it while it attacks.
    Step(*rt, 15);
    EXPECT_EQ(body.localPosition().y, rest) << "the bob has stopped and the body has eased back to rest";
    float standY = root->position().y;
    Step(*rt, 120);
    EXPECT_EQ(root->position().y, standY) << "an attacking unit stands";
    EXPECT_EQ(body.localPosition().y, rest);
    EXPECT_EQ(body.localScale(), restScale) << "no squash of the bob goes on at the fortress";
    EXPECT_GE(strikes, 2);

    // Pushed out of the fortress: no further strike, it walks and bobs with the plain half time.
    unit->moveSpeed = 0.5f;
    // From y 0.5 at speed 0.5, the following second takes the unit down to about y 0, still above
    // the -1.0 where it first set out. It therefore cannot reach the fortress again while the
    // strikes are being counted.
    root->SetPosition({0.f, 0.5f, 0.f});
    Step(*rt);
    EXPECT_FALSE(unit->IsAttacking());
    EXPECT_EQ(unit->BobHalfTime(), unit->walkBobHalfTime);
    int before = strikes;
    float y = root->position().y;
    Step(*rt, 60);
    EXPECT_EQ(strikes, before);
    EXPECT_LT(root->position().y, y - 0.4f);
    EXPECT_EQ(unit->swingPivot->localRotation(), 0.f) << "a swing cut short settles back to rest";
}

// Units a and b attack side by side, while c stands off with speed 0 until it is needed. Hits()
// serves as the count of current attackers: 2, then 1 once a is dying.
TEST(EnemyUnit, ADyingUnitStartsNoAttackAndTheFortressHearsOneEndPerDyingAttacker) {
    auto rt = Field(Fortress() + ", " + Unit("a", -1.f, -1.4f, "goblin", {{"moveSpeed", "3"}}) + ", " +
                    Unit("b", 1.f, -1.4f, "goblin", {{"moveSpeed", "3"}}) + ", " +
                    Unit("c", 0.f, 1.f, "goblin", {{"moveSpeed", "0"}}));
    auto* fortress = rt->activeScene()->FindObjectOfType<game::RockBedManager>();
    Step(*rt, 30);
    ASSERT_TRUE(Unit(*rt, "a")->IsAttacking());
    ASSERT_TRUE(Unit(*rt, "b")->IsAttacking());
    EXPECT_EQ(fortress->Hits(), 2);

    Unit(*rt, "a")->ApplyDamage(100000);
    // No step runs between the damage and these two checks, so both the end of the attack and the
    // fortress's count must change inside ApplyDamage itself.
    EXPECT_FALSE(Unit(*rt, "a")->IsAttacking());
    EXPECT_EQ(fortress->Hits(), 1) << "the end arrives when the collider goes off";
    for (int i = 0; i < 200 && Root(*rt, "a"); ++i) Step(*rt);
    EXPECT_EQ(Root(*rt, "a"), nullptr) << "the dying unit was removed";
    EXPECT_EQ(fortress->Hits(), 1) << "removing it ends no second contact";

    // A killed unit dropped onto the fortress does not attack it.
    EnemyBehaviour* c = Unit(*rt, "c");
    c->ApplyDamage(100000);
    Root(*rt, "c")->SetPosition({0.f, -2.4f, 0.f});
    Step(*rt, 3);
    // The unit is looked up again because it may have been removed during the three steps. Being
    // gone is as good a result as not attacking. The count of 1 below is unit b, which is still
    // fighting.
    if (EnemyBehaviour* still = Unit(*rt, "c")) {
        EXPECT_FALSE(still->IsAttacking());
    }
    EXPECT_EQ(fortress->Hits(), 1);
}

std::string U(int i) {
    std::string name = "u";
    name += std::to_string(i);
    return name;
}

TEST(EnemyUnit, UnitsInOneColumnQueueBehindTheFrontOneWhichStaysAtTheFortress) {
    std::string units;
    // The units start 0.7 apart in one column, at y -0.5, 0.2, 0.9 and 1.6, so u0 arrives first.
    // The leading comma joins each one to the fortress's JSON.
    for (int i = 0; i < 4; ++i) units += ", " + Unit(U(i), 0.3f, -0.5f + 0.7f * i, "goblin", {{"moveSpeed", "1.2"}});
    auto rt = Field(Fortress() + units);
    EnemyBehaviour* front = Unit(*rt, "u0");
    int starts = 0;
    bool was = false;
    for (int i = 0; i < 10 * 60; ++i) {
        Step(*rt);
        // Only a change from not attacking to attacking is counted. A front unit shoved off the
        // fortress and back on would give 2, even though it is attacking again at the end.
        if (front->IsAttacking() && !was) ++starts;
        was = front->IsAttacking();
    }
    EXPECT_TRUE(front->IsAttacking());
    EXPECT_EQ(starts, 1) << "pushed from behind, the front unit never leaves the fortress";
    float radius = front->GetComponent<Collider2D>()->radius();
    for (int i = 1; i < 4; ++i) {
        GameObject* a = Root(*rt, U(i - 1));
        GameObject* b = Root(*rt, U(i));
        // Walking units keep leaning on the queue, so bodies give a little (a quarter of a diameter at most).
        EXPECT_GT(b->position().y - a->position().y, 2 * radius * 0.75f) << "u" << i << " queues, not through";
        EXPECT_EQ(b->position().x, 0.3f);
        // Only the front unit touches the fortress. The followers are held up by the body ahead of
        // them, so they must not count as attackers.
        EXPECT_FALSE(Unit(*rt, U(i))->IsAttacking());
    }
}

}  // namespace
