// SPDX-License-Identifier: MIT
// The fortress's hit feedback: counting attackers, the flicker and pulse, the blinking effects, the tuning clamps.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/battle/RockBedManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/EnemyFixtures.h"
#include "tests/support/CaseNames.h"

using namespace engine;
using namespace enemy_fixtures;
using game::RockBedManager;
using testing_support::Step;

namespace {

/// A frozen solid ball tagged `tag` standing inside the fortress trigger, clear of the wall below its top edge.
std::string Attacker(const std::string& name, float x, const std::string& tag = "Enemy") {
    // With gravity off and every axis frozen the ball stays where it is placed, so a contact
    // begins or ends when a test toggles the collider and not through drift. The height is fixed;
    // x lets several attackers stand side by side.
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(x) +
           R"(, -2.0], "components": [{"type": "Rigidbody2D", "gravityScale": 0, "constraints": "FreezeAll"},
            {"type": "Collider2D", "shape": "Circle", "radius": 0.18}]})";
}

// The text is pasted between the braces of a JSON object, so it must be a list of
// "Component.field": value members separated by commas, without a trailing comma.
std::string FortressWith(const std::string& set) {
    return R"({"template": "battle/fortress", "name": "fortress", "set": {)" + set + "}}";
}

// Holds a running field with one fortress, along with the look the fortress had at rest. The raw
// pointers belong to the scene inside rt and are valid as long as it is.
struct Fort {
    std::unique_ptr<Runtime> rt;
    RockBedManager* bed = nullptr;
    SpriteRenderer* sprite = nullptr;
    GameObject* go = nullptr;
    Color color0;
    Vec3 scale0;

    explicit Fort(const std::string& objects) : rt(Field(objects)) {
        bed = rt->activeScene()->FindObjectOfType<RockBedManager>();
        go = &bed->gameObject();
        sprite = go->GetComponent<SpriteRenderer>();
        // Colour and scale are taken before the test steps the runtime. Captured later, they could
        // hold a look from the middle of a flicker and AtRest would compare against the wrong
        // values.
        color0 = sprite->color;
        scale0 = go->localScale();
    }
    // Switching the collider off ends its contact at once: the tests read the new hit count
    // straight afterwards, without a step. Switching it on needs a step before the contact is
    // counted.
    void Toggle(const std::string& name, bool on) {
        rt->activeScene()->FindObject(name)->GetComponent<Collider2D>()->SetEnabled(on);
    }
    // The comparison is exact, with no tolerance, so the wall has to be set back to its original
    // values and not merely blended close to them.
    bool AtRest() const { return sprite->color == color0 && go->localScale() == scale0; }
    int VfxOn() const {
        int n = 0;
        for (auto& v : bed->hitVfx) n += v->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST(RockBed, FlickersWhileAnyAttackerTouchesAndIsBackAtRestTheMomentTheLastLeaves) {
    Fort f(Fortress() + ", " + Attacker("a", -1.f) + ", " + Attacker("b", 1.f));
    ASSERT_EQ(f.bed->hitVfx.size(), 4u) << "the hit effects found by name";
    EXPECT_EQ(f.VfxOn(), 0);
    Step(*f.rt);
    EXPECT_EQ(f.bed->Hits(), 2);
    EXPECT_TRUE(f.bed->IsFlickering());
    EXPECT_EQ(f.VfxOn(), 4) << "the blink starts on";
    // Six frames in, the first blend is under way: the scale has grown and the red channel has
    // dropped from their resting values.
    Step(*f.rt, 5);
    EXPECT_FALSE(f.AtRest());
    EXPECT_GT(f.go->localScale().x, f.scale0.x) << "first toward grey and large";
    EXPECT_LT(f.sprite->color.r, f.color0.r);
    Step(*f.rt, 30);
    EXPECT_EQ(f.VfxOn(), 0) << "half a second later the effects blink off";

    // One of two attackers leaves, so the count goes from 2 to 1 and the feedback must carry on.
    f.Toggle("a", false);
    EXPECT_EQ(f.bed->Hits(), 1);
    Step(*f.rt, 30);
    EXPECT_TRUE(f.bed->IsFlickering());
    EXPECT_TRUE(f.bed->IsBlinking());

    f.Toggle("b", false);
    EXPECT_EQ(f.bed->Hits(), 0);
    EXPECT_TRUE(f.AtRest()) << "colour and scale are back in the same frame";
    EXPECT_FALSE(f.bed->IsFlickering());
    EXPECT_FALSE(f.bed->IsBlinking());
    EXPECT_EQ(f.VfxOn(), 0);
    // Another thirty frames would expose a flicker or blink that was still running and changed the
    // look after the reset.
    Step(*f.rt, 30);
    EXPECT_TRUE(f.AtRest());

    // The count starts again from nothing: one new attacker is enough.
    f.Toggle("a", true);
    Step(*f.rt, 3);
    EXPECT_EQ(f.bed->Hits(), 1);
    EXPECT_FALSE(f.AtRest());
}

TEST(RockBed, WithoutBlendTimeTheWallKeepsItsLookWhileTheHoldsAndBlinksGoOn) {
    // With delays of [0, 0] and no blend time nothing in the flicker takes any time, so a loop
    // that failed to give the frame back would hang here.
    for (std::string delays : {"[0.08, 0.25]", "[0, 0]"}) {
        SCOPED_TRACE(delays);
        Fort f(FortressWith(R"("RockBedManager.lerpTime": 0, "RockBedManager.delayRange": )" + delays) + ", " +
               Attacker("a", 0.f));
        int toggles = 0;
        // Read before the first step, while the effects are off, so that the blink's switching on
        // counts as the first toggle.
        int last = f.VfxOn();
        for (int i = 0; i < 150; ++i) {
            Step(*f.rt);
            ASSERT_TRUE(f.AtRest()) << "frame " << i;
            if (f.VfxOn() != last) ++toggles;
            last = f.VfxOn();
        }
        EXPECT_TRUE(f.bed->IsFlickering());
        // The 150 frames are two and a half seconds. Switching on at the start and changing at
        // 0.5, 1, 1.5 and 2 seconds makes five toggles; a sixth may fall on or just past the last
        // frame, hence the lower bound.
        EXPECT_GE(toggles, 5) << "on, then off and on every half second";
    }
}

TEST(RockBed, ContactsOfOtherTagsChangeNothing) {
    Fort f(Fortress() + ", " + Attacker("x", 0.f, "Untagged"));
    Step(*f.rt, 20);
    EXPECT_EQ(f.bed->Hits(), 0);
    EXPECT_TRUE(f.AtRest());
    // Its departure must be filtered by tag just like its arrival. Counting only the departure
    // would take the hits from 0 to -1.
    f.Toggle("x", false);
    EXPECT_EQ(f.bed->Hits(), 0) << "never below zero";
}

// Pairs the overrides given to the fortress with the values its fields must hold once it has been
// created.
struct ClampCase {
    const char* name;
    std::string set;
    float scaleAmplitude, delayMin, delayMax, lerpTime, blink;
};

// gtest finds this overload through the type's namespace and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class Clamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamps, TuningIsClampedWhenTheFortressIsCreated) {
    const ClampCase& c = GetParam();
    // No step follows, so the values must already be clamped when the scene has been created.
    Fort f(FortressWith(c.set));
    EXPECT_FLOAT_EQ(f.bed->scaleAmplitude, c.scaleAmplitude);
    EXPECT_FLOAT_EQ(f.bed->delayRange.x, c.delayMin);
    EXPECT_FLOAT_EQ(f.bed->delayRange.y, c.delayMax);
    EXPECT_FLOAT_EQ(f.bed->lerpTime, c.lerpTime);
    EXPECT_FLOAT_EQ(f.bed->vfxBlinkPeriod, c.blink);
}

// A blink period of 0.01 is raised to 0.05. For delays of [0.3, 0.1] the upper end is lifted to
// the lower one, giving [0.3, 0.3], and [-1, -2] becomes [0, 0]. The first row overrides just the
// tag, so its numbers are the tuning as it stands by default.
INSTANTIATE_TEST_SUITE_P(
    RockBed, Clamps,
    ::testing::Values(
        ClampCase{"defaults", R"("RockBedManager.enemyTag": "Enemy")", 0.08f, 0.08f, 0.25f, 0.12f, 0.5f},
        ClampCase{"blink_too_fast", R"("RockBedManager.vfxBlinkPeriod": 0.01)", 0.08f, 0.08f, 0.25f, 0.12f, 0.05f},
        ClampCase{"inverted_delays", R"("RockBedManager.delayRange": [0.3, 0.1])", 0.08f, 0.3f, 0.3f, 0.12f, 0.5f},
        ClampCase{"negatives",
                  R"("RockBedManager.scaleAmplitude": -1, "RockBedManager.lerpTime": -2,
                                   "RockBedManager.delayRange": [-1, -2])",
                  0.f, 0.f, 0.f, 0.f, 0.5f}),
    testing_support::CaseName());

TEST(RockBed, EffectsSetInTheSceneAreKeptAndNamedOnesFoundAtAnyDepthOtherwise) {
    // The first fortress lists its effect by id and also has a child whose name would match; the
    // second lists nothing. The names under the second vary in case and depth, and no_hit_vfx
    // checks that the match is made at the start of a name.
    auto rt = Field(R"({"name": "kept", "components": [
            {"type": "SpriteRenderer", "sprite": "sprite:field/fortress"},
            {"type": "RockBedManager", "hitVfx": ["#mine"]}],
         "children": [{"name": "hit_vfx_a"}, {"name": "mine", "id": "mine"}]},
        {"name": "found", "components": [{"type": "RockBedManager"}],
         "children": [{"name": "Hit_VFX_top", "active": false}, {"name": "wall", "children": [
             {"name": "art", "components": [{"type": "SpriteRenderer", "sprite": "sprite:field/fortress"}]},
             {"name": "HIT_vfx_deep"}]}, {"name": "no_hit_vfx"}]})");
    auto beds = rt->activeScene()->FindObjectsOfType<RockBedManager>();
    ASSERT_EQ(beds.size(), 2u);
    ASSERT_EQ(beds[0]->hitVfx.size(), 1u);
    EXPECT_EQ(beds[0]->hitVfx[0]->name(), "mine");
    // The listed effect is switched off on creation, while the unlisted child below stays on.
    EXPECT_FALSE(beds[0]->hitVfx[0]->activeSelf());
    EXPECT_TRUE(rt->activeScene()->FindObject("hit_vfx_a")->activeSelf()) << "not in the list, left alone";

    ASSERT_EQ(beds[1]->hitVfx.size(), 2u);
    // An effect that is inactive in the scene is found as well, and the shallower one comes first
    // in the list.
    EXPECT_EQ(beds[1]->hitVfx[0]->name(), "Hit_VFX_top");
    EXPECT_EQ(beds[1]->hitVfx[1]->name(), "HIT_vfx_deep");
    EXPECT_EQ(beds[1]->spriteRenderer->gameObject().name(), "art") << "the first renderer among the descendants";
}

}  // namespace
