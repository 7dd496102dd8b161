// SPDX-License-Identifier: MIT
// The flights and hits of the attack types: area damage, piercing, swept arrows, lost targets, pauses.
#include <gtest/gtest.h>

#include "Scripts/attacks/BeeBullet.h"
#include "tests/game/AttackTestFixtures.h"

using namespace attack_fixtures;
using engine::Vec3;
using game::AttackType;
using game::Bullet;

namespace {

constexpr int kHealth = 100000;

/// Steps until no attack object is left (at most maxFrames); returns the frames stepped.
int RunUntilNoAttacks(engine::Runtime& rt, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (rt.activeScene()->FindObjectsOfType<Bullet>().empty()) return i;
        testing_support::Step(rt);
    }
    return maxFrames;
}

TEST(AttackFlight, EveryAttackReachesALoneEnemyAndDealsItsHits) {
    struct Case {
        const char* card;
        int hits;
    };
    // Level 1 everywhere; one enemy 6 units above the deck, so every clone goes for it.
    const Case cases[] = {{"wiz_ring", 3},  {"wiz_stone", 1},  {"wiz_dagger", 3}, {"wiz_feather", 1},
                          {"inv_bomb", 1},  {"inv_sword", 3},  {"inv_bee", 8},    {"sam_hammer", 4},
                          {"sam_knife", 4}, {"sam_arrow", 3},  {"sam_shuriken", 4}};
    // Also with the longest frame a window gives (0.1 s): no projectile steps past its target.
    for (float frame : {1.f / 60.f, 0.1f})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.card) + (frame > 0.05f ? " at 10 frames per second" : ""));
            auto rt = MakeBattle({{"a", {0, 2}}});
            rt->SwapClock(std::make_shared<engine::FixedClock>(frame));
            game::CardSO& card = Card(*rt, c.card);
            Bullet::Fire(*rt->activeScene(), card, kDeck);
            const int limit = static_cast<int>(20 / frame);
            int frames = RunUntilNoAttacks(*rt, limit);
            EXPECT_LT(frames, limit) << "every attack object removes itself";
            EXPECT_EQ(kHealth - Health(*rt, "a"), c.hits * card.baseDmg);
        }
}

TEST(AttackFlight, MainStoneDealsTheAreaDamageOnceAfterTheEffectDelaySideStonesNone) {
    // Three stones (level 2) lob toward the middle of the nearest two; only the main stone hurts, once, everyone
    // within 1.5 of its landing point, including a unit that walked down into it during the flight (units keep
    // their x, so it comes from above).
    auto rt = MakeBattle({{"near1", {-0.3f, 1}}, {"near2", {0.3f, 1}}, {"far", {3, 1}}, {"walker", {-1.0f, 4}}});
    game::CardSO& card = Card(*rt, "wiz_stone");
    card.sessionLevel = 2;
    Bullet::Fire(*rt->activeScene(), card, kDeck);
    testing_support::Step(*rt, 30);
    Unit(*rt, "walker")->SetPosition({-1.0f, 1, 0});
    ASSERT_FLOAT_EQ(Unit(*rt, "walker")->position().x, -1.0f);
    // The main stone lands after 1.4 s (frame 85); its effect of 1 s delays the damage by 0.3 s (to frame 103).
    testing_support::Step(*rt, 100 - 30);
    EXPECT_EQ(Health(*rt, "near1"), kHealth);
    testing_support::Step(*rt, 10);
    const int dmg = card.baseDmg;
    EXPECT_EQ(Health(*rt, "near1"), kHealth - dmg);
    EXPECT_EQ(Health(*rt, "near2"), kHealth - dmg);
    EXPECT_EQ(Health(*rt, "walker"), kHealth - dmg);
    EXPECT_EQ(Health(*rt, "far"), kHealth);
    RunUntilNoAttacks(*rt, 10 * 60);
    EXPECT_EQ(Health(*rt, "near1"), kHealth - dmg) << "side stones deal no damage";
    EXPECT_EQ(Health(*rt, "far"), kHealth);
}

TEST(AttackFlight, CogPiercesEachEnemyOncePerCog) {
    // A unit that rides along beside the first cog of a volley lies on that cog's path every frame, yet is hit
    // once; put on the path of the second cog it is hit again.
    auto rt = MakeBattle({{"target", {0, 30}}, {"rider", {-5, 0}}});
    game::CardSO& card = Card(*rt, "inv_cog");
    Bullet::Fire(*rt->activeScene(), card, {0, 0, 0});
    auto live = LiveBullets(*rt);
    ASSERT_EQ(live.size(), 2u);  // the parent and the first cog
    engine::Ref<engine::GameObject> first(&live[1]->gameObject());
    engine::Ref<Bullet> second;
    for (int i = 0; i < 100 && first; ++i) {
        Unit(*rt, "rider")->SetPosition(first->position() + Vec3{0.1f, 0, 0});
        testing_support::Step(*rt);
        if (!second && LiveBullets(*rt).size() >= 3) second = LiveBullets(*rt)[2];
    }
    EXPECT_EQ(kHealth - Health(*rt, "rider"), card.baseDmg) << "one hit from the cog it rode with";
    ASSERT_TRUE(second);
    // A unit holds its own x, so the rider is held at one point ahead of the second cog while it passes.
    Vec3 heading{second->direction().x, second->direction().y, 0};
    const Vec3 ahead = second->gameObject().position() + heading * 0.5f;
    for (int i = 0; i < 10; ++i) {
        Unit(*rt, "rider")->SetPosition(ahead);
        testing_support::Step(*rt);
    }
    EXPECT_EQ(kHealth - Health(*rt, "rider"), 2 * card.baseDmg);
}

TEST(AttackFlight, CogPassingTwoEnemiesInOneFrameDamagesBoth) {
    // A long frame (0.1 s of real time, the window's cap) moves a cog 0.6 units: both units on that stretch are hit.
    auto rt = MakeBattle({{"a", {0, 0.2f}}, {"b", {0.1f, 0.45f}}});
    rt->SwapClock(std::make_shared<engine::FixedClock>(0.1f));
    Bullet* cog = SpawnArmed(*rt, "attacks/cog", {0, 0}, 10);
    engine::StartRoutine(Flight(AttackType::Inventor_Piercing_Cogs)(*cog, {}));
    testing_support::Step(*rt, 2);
    EXPECT_LT(Health(*rt, "a"), kHealth);
    EXPECT_LT(Health(*rt, "b"), kHealth);
}

TEST(AttackFlight, ArrowHitsAnEnemyOnItsPathThatIsNotItsTarget) {
    auto rt = MakeBattle({{"target", {0, 3}}, {"blocker", {0.05f, 0}}});
    Bullet* arrow = SpawnArmed(*rt, "attacks/arrow_rain", {0, -3}, 10);
    engine::Ref<engine::GameObject> target(Body(*rt, "target"));
    engine::StartRoutine(Flight(AttackType::Samurai_ArrowRain)(*arrow, target));
    RunUntilNoAttacks(*rt, 3 * 60);
    EXPECT_LT(Health(*rt, "blocker"), kHealth);
    EXPECT_EQ(Health(*rt, "target"), kHealth);
    EXPECT_TRUE(rt->activeScene()->FindObjectsOfType<Bullet>().empty());
}

TEST(AttackFlight, HammerEndsWithoutAHitWhenItsTargetIsDestroyed) {
    auto rt = MakeBattle({{"target", {0, 2}}, {"other", {2, 3}}});
    Bullet* hammer = SpawnArmed(*rt, "attacks/hammer", {0, -2}, 10);
    engine::Ref<engine::GameObject> hammerObj(&hammer->gameObject());
    const engine::Ref<engine::GameObject> target(Body(*rt, "target"));
    engine::StartRoutine(Flight(AttackType::Samurai_Hammer)(*hammer, target));
    testing_support::Step(*rt, 20);
    ASSERT_TRUE(hammerObj);
    EXPECT_TRUE(hammerObj->FindChild("wind_fx")->activeSelf());
    rt->activeScene()->Destroy(*Unit(*rt, "target"));
    testing_support::Step(*rt);  // the target goes at the end of this frame
    EXPECT_TRUE(hammerObj && !hammerObj->IsDestroying());
    testing_support::Step(*rt);  // the hammer sees it gone: retarget timer 1/60 s, no new target yet
    EXPECT_TRUE(!hammerObj || hammerObj->IsDestroying());
    testing_support::Step(*rt);
    EXPECT_FALSE(hammerObj);
    EXPECT_EQ(Health(*rt, "other"), kHealth);
}

TEST(AttackFlight, CogDroneAndShurikenVolleysKeepCloningDuringAPauseWhileClonesStandStill) {
    struct Case {
        const char* card;
        int clonesAfterOneSecond;  // one at once, then one per spacing of real time (whole frames of 1/60 s)
    };
    const Case cases[] = {{"inv_cog", 3}, {"inv_bee", 8}, {"sam_shuriken", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        auto rt = MakeBattle({{"a", {0, 3}}, {"b", {1, 3}}});
        game::CardSO& card = Card(*rt, c.card);
        card.sessionLevel = 8;
        Bullet::Fire(*rt->activeScene(), card, kDeck);
        rt->time().timeScale = 0;
        std::vector<std::pair<engine::Ref<engine::GameObject>, Vec3>> seen;
        for (int f = 0; f < 60; ++f) {
            testing_support::Step(*rt);
            for (Bullet* b : LiveBullets(*rt)) {
                engine::Ref<engine::GameObject> r(&b->gameObject());
                auto it = std::find_if(seen.begin(), seen.end(), [&](auto& s) { return s.first == r; });
                if (it == seen.end()) seen.push_back({r, b->gameObject().position()});
                else EXPECT_EQ(b->gameObject().position(), it->second) << "a clone moved during the pause";
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()) - 1, c.clonesAfterOneSecond);
        rt->time().timeScale = 1;
        testing_support::Step(*rt, 2);
        EXPECT_NE(seen.back().first->position(), seen.back().second) << "clones move once time runs again";
    }
}

TEST(AttackFlight, WindPushLiftsActiveEnemiesItsDistanceOverItsTime) {
    auto rt = MakeBattle({{"a", {0, 1}}, {"b", {1.5f, 2}}, {"off", {-1.5f, 2}}});
    engine::GameObject* off = Unit(*rt, "off");
    off->SetActive(false);
    Bullet* gust = Card(*rt, "wiz_feather").fireObject.root->GetComponent<Bullet>();
    gust->pushDistance = 1;
    gust->pushSeconds = 2;
    const float push = 1;
    Bullet::Fire(*rt->activeScene(), Card(*rt, "wiz_feather"), kDeck);
    testing_support::Step(*rt, 60);
    off->SetActive(true);  // becoming active during the push does not bring it in
    EXPECT_NEAR(Unit(*rt, "a")->position().y, 1 + push / 2, 0.02f);  // eased: half way at half time
    testing_support::Step(*rt, 61);
    EXPECT_NEAR(Unit(*rt, "a")->position().y, 1 + push, 1e-4f);
    EXPECT_NEAR(Unit(*rt, "b")->position().y, 2 + push, 1e-4f);
    EXPECT_NEAR(Unit(*rt, "b")->position().x, 1.5f, 1e-4f);
    EXPECT_NEAR(Unit(*rt, "off")->position().y, 2.f, 1e-4f);
    EXPECT_EQ(Health(*rt, "a"), kHealth - Card(*rt, "wiz_feather").baseDmg) << "one sting of the gust";
    testing_support::Step(*rt, 2);
    EXPECT_TRUE(LiveBullets(*rt).empty()) << "the push ends after its two seconds";
}

TEST(AttackFlight, WizardDaggerReachesItsTargetSoonerThanAnInventorDagger) {
    auto framesToFirstHit = [](const char* key) {
        auto rt = MakeBattle({{"a", {0, 2}}});
        Bullet::Fire(*rt->activeScene(), Card(*rt, key), kDeck);
        for (int f = 1; f < 600; ++f) {
            testing_support::Step(*rt);
            if (Health(*rt, "a") < kHealth) return f;
        }
        return 600;
    };
    const int wizard = framesToFirstHit("wiz_dagger");
    const int inventor = framesToFirstHit("inv_sword");
    EXPECT_LT(wizard, inventor);
    EXPECT_LT(inventor, 600);
}

}  // namespace

namespace {

TEST(AttackFlight, BeeBulletStingsTheFirstEnemyItTouchesAndIgnoresOtherObjects) {
    const std::string crate = R"({"name": "crate", "position": [0, 1, 0], "components": [
        {"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0},
        {"type": "Collider2D", "shape": "Circle", "radius": 0.25}]})";
    const std::string bee = R"({"name": "bee", "position": [0, 0, 0], "components": [
        {"type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0},
        {"type": "Collider2D", "shape": "Circle", "radius": 0.1, "isTrigger": true}, {"type": "BeeBullet"}]})";
    const std::string idle = R"({"name": "idle_bee", "components": [{"type": "BeeBullet"}]})";
    auto rt = MakeBattle({{"a", {0, 2.5f}}, {"b", {0.3f, 2.6f}}}, {crate, bee, idle});
    engine::Scene& scene = *rt->activeScene();
    engine::Ref<engine::GameObject> beeObj(scene.FindObject("bee"));
    engine::Ref<engine::GameObject> idleObj(scene.FindObject("idle_bee"));
    beeObj->GetComponent<game::BeeBullet>()->Initialize({0, 1, 0}, 12, 3.f, engine::Ref<engine::GameObject>(Body(*rt, "a")));
    testing_support::Step(*rt);
    EXPECT_FALSE(idleObj) << "a bee without a target goes in its first frame";
    for (int i = 0; i < 120 && beeObj; ++i) testing_support::Step(*rt);
    EXPECT_FALSE(beeObj);
    EXPECT_EQ(kHealth - Health(*rt, "a") + kHealth - Health(*rt, "b"), 12) << "one sting in all";
    EXPECT_NE(scene.FindObject("crate"), nullptr);
}

}  // namespace
