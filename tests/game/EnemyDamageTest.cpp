// SPDX-License-Identifier: MIT
// Enemy damage and death: the hit contract, the numbers shown, the hit pulse, the death and the removal event.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Scripts/enemies/DamageText.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldText.h"
#include "tests/game/EnemyFixtures.h"
#include "tests/support/CaseNames.h"

using namespace engine;
using namespace enemy_fixtures;
using game::EnemyBehaviour;
using testing_support::Step;

namespace {

/// The texts of every damage number in the scene, in creation order.
std::vector<std::string> Numbers(Runtime& rt) {
    // The text sits on a WorldText at or below the DamageText's object. Each number must have one,
    // because the result is used without a null check.
    std::vector<std::string> out;
    for (auto* d : rt.activeScene()->FindObjectsOfType<game::DamageText>())
        out.push_back(d->gameObject().GetComponentInChildren<WorldText>(true)->text);
    return out;
}

// One row holds the starting health, the hits and everything expected after them. The numbers
// include their minus sign and are compared in order, so both a missing and an extra one fail.
struct HitCase {
    const char* name;
    int health;
    std::vector<int> hits;  // all in one frame
    int healthAfter;
    bool dying;
    std::vector<std::string> numbers;
    int damageSounds, killSounds;
};

// Makes GoogleTest print the case's name instead of the struct's bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class Hits : public ::testing::TestWithParam<HitCase> {};

TEST_P(Hits, FollowTheDamageContract) {
    const HitCase& c = GetParam();
    auto rt = Field(Unit("u", 0.f, 2.f, "goblin", {{"health", std::to_string(c.health)}}));
    Step(*rt);
    EnemyBehaviour* unit = Unit(*rt, "u");
    // No step lies between the hits and the checks, so health, numbers and sounds must all change
    // inside ApplyDamage. It also keeps the unit's pointer usable after a killing hit, since the
    // removal comes frames later.
    for (int amount : c.hits) unit->ApplyDamage(amount);
    EXPECT_EQ(unit->health, c.healthAfter);
    EXPECT_EQ(unit->IsDying(), c.dying);
    EXPECT_EQ(Numbers(*rt), c.numbers);
    EXPECT_EQ(Played(*rt, "enemy_damage"), c.damageSounds);
    EXPECT_EQ(Played(*rt, "enemy_kill"), c.killSounds);
    EXPECT_EQ(unit->IsProcessingHit(), !c.dying) << "a survived hit pulses; a killing one does not";
    // Looks at the first number found, which should stand at the unit's root plus its text offset.
    // The guard matters because a row without numbers would leave nothing to dereference.
    if (!c.numbers.empty()) {
        Vec3 at = rt->activeScene()->FindObjectOfType<game::DamageText>()->gameObject().position();
        Vec3 expected = Root(*rt, "u")->position() + unit->damageTextOffset;
        EXPECT_NEAR(at.x, expected.x, 1e-5f);
        EXPECT_NEAR(at.y, expected.y, 1e-5f);
    }
}

// In the overkill row 25 damage meets 10 health: health stops at 0 instead of -15, the number
// still reads -25, and the 40 that follows adds neither number nor sound. A killing hit plays the
// kill sound in place of the damage sound. A hit of 0 still counts as a hit, with "-0" and a
// sound.
INSTANTIATE_TEST_SUITE_P(
    EnemyDamage, Hits,
    ::testing::Values(
        HitCase{"survived", 100, {30}, 70, false, {"-30"}, 1, 0},
        HitCase{"equal_to_health_kills", 25, {25}, 0, true, {"-25"}, 0, 1},
        HitCase{"overkill_shows_the_full_hit_and_the_second_is_ignored", 10, {25, 40}, 0, true, {"-25"}, 0, 1},
        HitCase{"zero", 50, {0}, 50, false, {"-0"}, 1, 0},
        HitCase{"two_survived_hits", 100, {30, 20}, 50, false, {"-30", "-20"}, 2, 0}),
    testing_support::CaseName());

// A scale factor of 1.0 asks for no growth at all, so the pulse has to fall back on its minimum of
// 1.0001.
TEST(EnemyDamage, TheHitPulseGrowsTheBodyAtLeastALittleRestartsOnASecondHitAndResumesTheBob) {
    auto rt = Field(Unit("u", 0.f, 2.f, "goblin", {{"hitScaleUpFactor", "1.0"}, {"moveSpeed", "0"}}));
    EnemyBehaviour* unit = Unit(*rt, "u");
    GameObject& body = unit->gameObject();
    // Scale and height are taken before the first step, while the body is at rest; once the bob
    // runs, neither could be read as a rest value.
    Vec3 peak = body.localScale() * 1.0001f;
    const float restY = body.localPosition().y;
    Step(*rt, 43);  // mid-bob: a squash tween is running, and it is left to finish
    unit->ApplyDamage(1);
    // The body must be off its rest height here, or the checks on easing back would prove nothing.
    float away = std::fabs(body.localPosition().y - restY);
    ASSERT_GT(away, 0.f);
    // The pulse takes over the scale from wherever the squash has it and reaches rest x 1.0001 exactly.
    auto atPeak = [&] {
        Vec3 s = body.localScale();
        // The growth is only about 0.0001, so the tolerance has to be far smaller to tell the peak
        // from the rest scale.
        return std::fabs(s.x - peak.x) < 1e-6f && std::fabs(s.y - peak.y) < 1e-6f;
    };
    bool reached = false;
    for (int i = 0; i < 4; ++i) {
        Step(*rt);
        reached = reached || atPeak();
        const float now = std::fabs(body.localPosition().y - restY);
        EXPECT_LE(now, away) << "no bob during the pulse: the body eases back to rest";
        // Each frame is compared with the one before, so the distance to rest may shrink or hold
        // but never grow.
        away = now;
    }
    EXPECT_FALSE(reached) << "still growing";
    // A second hit mid-pulse starts a new pulse, which runs its whole length again.
    unit->ApplyDamage(1);
    EXPECT_TRUE(unit->IsProcessingHit());
    // The new pulse comes to its peak within these five steps and is over after the five below.
    for (int i = 0; i < 5; ++i) {
        Step(*rt);
        reached = reached || atPeak();
    }
    EXPECT_TRUE(reached);
    Step(*rt, 5);
    EXPECT_FALSE(unit->IsProcessingHit());
    // An exact comparison: the pulse must put the rest height back itself, without leaving a small
    // remainder for the next bob to start from.
    EXPECT_EQ(body.localPosition().y, restY) << "back at rest when the pulse ends";
    EXPECT_EQ(unit->BobHalfTime(), unit->walkBobHalfTime) << "the bob restarts with the plain half time";
    Step(*rt, 6);
    EXPECT_GT(body.localPosition().y, restY) << "bobbing again";
}

TEST(EnemyDamage, AKilledUnitBecomesUntouchableFlashesAndIsRemovedOnceWithThrowingListenersSkipped) {
    auto rt = Field(Unit("u", 0.f, 2.f, "goblin", {{"health", "30"}}));
    std::vector<std::string> heard;
    // Subscribed first, so its exception comes before the second listener's turn. The second must
    // still be called.
    auto thrower = EnemyBehaviour::OnEnemyDestroyed(*rt).Subscribe([&](EnemyBehaviour&) {
        heard.push_back("thrower");
        throw std::runtime_error("listener fault");
    });
    auto counter = EnemyBehaviour::OnEnemyDestroyed(*rt).Subscribe([&](EnemyBehaviour& e) {
        // The unit must be dead yet still whole when the event is raised, so that listeners can
        // read it. Otherwise "counter-late" is stored and the comparison below fails.
        heard.push_back(e.IsDead() && e.Owner() && !e.Owner()->IsDestroying() ? "counter" : "counter-late");
    });
    Step(*rt, 2);
    EnemyBehaviour* unit = Unit(*rt, "u");
    GameObject* root = Root(*rt, "u");
    GameObject* flash = unit->gameObject().FindChild("hit_vfx");

    // Exactly the unit's health. The collider, the body, the layers and the flash are all checked
    // with no step between, so the change must come within the hit itself.
    unit->ApplyDamage(30);
    EXPECT_FALSE(unit->GetComponent<Collider2D>()->enabled());
    EXPECT_FALSE(root->GetComponent<Rigidbody2D>()->simulated());
    // The layer is set on each object separately, so both the body and the root above it are
    // checked.
    EXPECT_EQ(unit->gameObject().layer(), "Ignore Raycast");
    EXPECT_EQ(root->layer(), "Ignore Raycast");
    EXPECT_TRUE(flash->activeSelf()) << "the death flash";
    EXPECT_TRUE(heard.empty()) << "the killing hit is not the removal";

    float y = root->position().y;
    int frames = 0;
    // The root is looked up again before each pass, so the pointers inside the loop are used only
    // while the unit exists. The limit of 120 ends the wait if it is never removed.
    while (Root(*rt, "u") && frames < 120) {
        unit->ApplyDamage(5);  // ignored while dying
        EXPECT_EQ(root->position().y, y) << "a dying unit does not walk";
        Step(*rt);
        ++frames;
    }
    EXPECT_EQ(Root(*rt, "u"), nullptr);
    EXPECT_LE(frames, 8) << "without coin targets the unit goes right after its flash";
    EXPECT_EQ(heard, (std::vector<std::string>{"thrower", "counter"}));
    EXPECT_EQ(Played(*rt, "enemy_kill"), 1);
    // The hits of 5 in the loop would have played this sound if a dying unit still took them.
    EXPECT_EQ(Played(*rt, "enemy_damage"), 0);
    // Extra frames after the removal, to catch an event raised again later.
    Step(*rt, 10);
    EXPECT_EQ(heard.size(), 2u) << "raised exactly once";
}

TEST(EnemyDamage, ANumberRisesFadesAndRemovesItselfAfterItsLifetime) {
    auto rt = Field(Unit("u", 0.f, 2.f, "goblin", {{"moveSpeed", "0"}}));
    Step(*rt);
    Unit(*rt, "u")->ApplyDamage(3);
    auto* number = rt->activeScene()->FindObjectOfType<game::DamageText>();
    ASSERT_NE(number, nullptr);
    GameObject* go = &number->gameObject();
    auto* label = go->GetComponentInChildren<WorldText>(true);
    float y0 = go->position().y;
    // Copied now, because the number destroys itself before the comparison at the end.
    float lifetime = number->lifetime;
    Step(*rt, 30);
    // 30 steps are half a second, so the rise is half of floatSpeed.
    EXPECT_NEAR(go->position().y, y0 + number->floatSpeed * 0.5f, 0.02f);
    EXPECT_GT(label->color.a, 0.f);
    // Starts at 30 to include the steps already taken; the total is then compared with the whole
    // lifetime.
    int frames = 30;
    float lastAlpha = label->color.a;
    while (rt->activeScene()->FindObjectOfType<game::DamageText>() && frames < 200) {
        // Saved before each step, since the label goes away together with its number. What remains
        // is the alpha of the last frame it was shown.
        lastAlpha = label->color.a;
        Step(*rt);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.f, lifetime, 2 / 60.f);
    EXPECT_LT(lastAlpha, 0.1f) << "faded out by the end";
}

TEST(EnemyDamage, NumbersOfHitsCloseTogetherStandSideBySideAndFreedPlacesAreReused) {
    auto rt = Field(Unit("u", 0.f, 2.f, "goblin", {{"moveSpeed", "0"}, {"health", "1000"}}));
    Step(*rt);
    EnemyBehaviour* unit = Unit(*rt, "u");
    // Measures the label's own x, the part a player sees, and returns the values in the order
    // FindObjectsOfType gives.
    auto labelX = [&] {
        std::vector<float> xs;
        for (auto* d : rt->activeScene()->FindObjectsOfType<game::DamageText>())
            xs.push_back(d->gameObject().GetComponentInChildren<WorldText>(true)->gameObject().position().x);
        return xs;
    };
    float unitX = Root(*rt, "u")->position().x;
    // The test deals five hits of 7, or 35 in all, and 1000 health keeps the unit alive, so none
    // is ignored.
    for (int i = 0; i < 3; ++i) unit->ApplyDamage(7);  // three hits in one frame
    std::vector<float> xs = labelX();
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[0], unitX, 1e-4f) << "a lone number stays centred over the unit";
    // Compares each pair once: for three numbers these are 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < xs.size(); ++i)
        for (size_t j = i + 1; j < xs.size(); ++j)
            EXPECT_GT(std::fabs(xs[i] - xs[j]), 0.35f) << "numbers " << i << " and " << j << " overlap";
    for (float x : xs) EXPECT_LT(std::fabs(x - unitX), 0.75f) << "the spread stays close to the unit";

    Step(*rt, 5);
    // The fourth number is the last in the list, so it is compared with the three before it. They
    // have risen for five frames but still hold their places.
    unit->ApplyDamage(7);  // while the first three still float, a fourth takes a fourth place
    xs = labelX();
    ASSERT_EQ(xs.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_GT(std::fabs(xs[3] - xs[i]), 0.35f);

    // Two seconds, enough for the numbers to end. The check that follows makes sure of it before
    // the centre place is tested again.
    Step(*rt, 120);  // all gone
    ASSERT_TRUE(labelX().empty());
    unit->ApplyDamage(7);
    xs = labelX();
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_NEAR(xs[0], unitX, 1e-4f) << "once the numbers are gone the next one is centred again";
}

TEST(EnemyDamage, NumbersOfAUnitAtTheScreenEdgeStayOnScreenAndApart) {
    auto rt = Field(Unit("u", 2.5f, 2.f, "goblin", {{"moveSpeed", "0"}, {"health", "1000"}}));
    Step(*rt);
    float halfView = rt->activeScene()->FindObjectOfType<Camera>()->HalfWidth();
    // One hit for each lane, so every place is in use at once. At 120 a hit, 1000 health survives
    // eight of them, and the size check below would fail if a later hit were ignored.
    for (int i = 0; i < game::DamageText::kLanes; ++i) Unit(*rt, "u")->ApplyDamage(120);
    std::vector<float> xs;
    for (auto* d : rt->activeScene()->FindObjectsOfType<game::DamageText>())
        xs.push_back(d->gameObject().GetComponentInChildren<WorldText>(true)->gameObject().position().x);
    ASSERT_EQ(xs.size(), static_cast<size_t>(game::DamageText::kLanes));
    for (size_t i = 0; i < xs.size(); ++i) {
        // The position is the label's middle, so 0.5 is added for the half of the text that
        // reaches to the right.
        EXPECT_LT(xs[i] + 0.5f, halfView) << "number " << i << " runs off the right edge";
        // Keeping the numbers on screen must not push them onto each other, so the spacing from
        // the open field applies here too.
        for (size_t j = i + 1; j < xs.size(); ++j) EXPECT_GT(std::fabs(xs[i] - xs[j]), 0.35f);
    }
}

}  // namespace
