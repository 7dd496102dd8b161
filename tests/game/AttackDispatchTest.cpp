// SPDX-License-Identifier: MIT
// Firing, the enemy queries, the steering step, the swept hit test and the clone counts of every attack type.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/AttackTestFixtures.h"

using namespace attack_fixtures;
using engine::Vec3;
using game::AttackType;
using game::Bullet;

namespace {

TEST(AttackDispatch, CloneCountsAtLevelOneAndAtTheCaps) {
    struct Case {
        const char* card;
        int level;
        int clones;
    };
    // Far enemies, so no clone ends before the census has seen it.
    const Case cases[] = {
        {"wiz_ring", 1, 3},     {"wiz_ring", 6, 8},      {"wiz_stone", 1, 2},    {"wiz_stone", 9, 5},
        {"wiz_dagger", 1, 3},   {"wiz_dagger", 4, 6},    {"wiz_feather", 1, 0},  {"wiz_feather", 9, 0},
        {"inv_bomb", 0, 2},     {"inv_bomb", 4, 5},      {"inv_cog", 1, 6},      {"inv_cog", 7, 18},
        {"inv_sword", 1, 3},    {"inv_sword", 9, 6},     {"inv_bee", 1, 4},      {"inv_bee", 21, 24},
        {"sam_hammer", 1, 4},   {"sam_hammer", 5, 8},    {"sam_knife", 1, 4},    {"sam_knife", 3, 6},
        {"sam_arrow", 1, 3},    {"sam_arrow", 6, 8},     {"sam_shuriken", 1, 4}, {"sam_shuriken", 6, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " level " + std::to_string(c.level));
        auto rt = MakeBattle({{"a", {0, 4}}, {"b", {1.2f, 4.5f}}});
        game::CardSO& card = Card(*rt, c.card);
        card.sessionLevel = c.level;
        Bullet::Fire(*rt->activeScene(), card, kDeck);
        BulletCensus census;
        census.Run(*rt, 8 * 60);  // the longest volley (18 cogs) takes 7.2 s
        EXPECT_EQ(static_cast<int>(census.seen.size()) - 1, c.clones);
        EXPECT_TRUE(LiveBullets(*rt).size() < census.seen.size()) << "the parent is gone";
    }
}

TEST(AttackDispatch, ACardsVolleyCapHoldsItsVolleyAndRaisesItsDamage) {
    auto rt = MakeBattle({{"a", {0, 4}}, {"b", {1.2f, 4.5f}}});
    game::CardSO& card = Card(*rt, "inv_cog");
    card.volleyMaxLevel = 2;
    card.sessionLevel = 7;
    Bullet::Fire(*rt->activeScene(), card, kDeck);
    auto live = LiveBullets(*rt);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live[0]->damage(), card.DamageAtLevel(7));
    EXPECT_GT(live[0]->damage(), card.baseDmg) << "five levels past the cap";
    BulletCensus census;
    census.Run(*rt, 8 * 60);
    EXPECT_EQ(static_cast<int>(census.seen.size()) - 1, 8) << "the volley of level 2";
}

TEST(AttackDispatch, FireUsesTheCardsLevelTypeAndDamage) {
    auto rt = MakeBattle({{"a", {0, 4}}});
    game::CardSO& card = Card(*rt, "wiz_feather");  // the wind push makes no clone: the parent is the attack
    card.sessionLevel = 4;
    card.baseDmg = 77;
    Bullet::Fire(*rt->activeScene(), card, kDeck);
    auto live = LiveBullets(*rt);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->attackType, AttackType::Wizard_WindPush);
    // The gust has no volley to grow: its level raises the damage.
    EXPECT_EQ(live[0]->chainCount, 1);
    EXPECT_EQ(live[0]->damage(), card.DamageAtLevel(4));
    EXPECT_GT(live[0]->damage(), 77);
    EXPECT_FLOAT_EQ(live[0]->speed(), 3.f);
    EXPECT_NEAR(live[0]->direction().y, 1.f, 1e-5f);  // the enemy is straight above the deck
    EXPECT_NEAR(live[0]->gameObject().rotation(), 0.f, 1e-3f);

    card.sessionLevel = 0;
    Bullet::Fire(*rt->activeScene(), card, kDeck);
    EXPECT_EQ(LiveBullets(*rt).back()->chainCount, 1);
}

TEST(AttackDispatch, ACardWithoutAnAttackTemplateIsLoggedAndSkipped) {
    auto rt = MakeBattle({{"a", {0, 4}}});
    size_t before = rt->activeScene()->ObjectCount();
    Bullet::Fire(*rt->activeScene(), Card(*rt, "health_up"), kDeck);
    EXPECT_EQ(rt->activeScene()->ObjectCount(), before);
    EXPECT_TRUE(rt->log().Contains(engine::LogLevel::Error, "[Bullet] Card 'Health Up' has no attack template"));
}

TEST(AttackDispatch, EnemyQueriesKeepTheNearestFirstAndTheFirstExaminedOnTies) {
    // Nearest first from the origin: b, a, c, d; with six targets the list goes round again.
    auto rt = MakeBattle({{"a", {0, 3}}, {"b", {0, 1}}, {"c", {9, 0}}, {"d", {11, 0}}});
    Bullet* probe = Spawn(*rt, "attacks/hammer", {0, 0});
    auto targets = probe->GetEnemyTargets(6, {0, 0, 0});
    std::vector<std::string> names;
    for (auto& t : targets) names.push_back(t->name());
    EXPECT_EQ(names, (std::vector<std::string>{"body_b", "body_a", "body_c", "body_d", "body_b", "body_a"}));

    // Two enemies and five targets: A, B, A, B, A.
    rt->activeScene()->Destroy(*Unit(*rt, "c"));
    rt->activeScene()->Destroy(*Unit(*rt, "d"));
    testing_support::Step(*rt);
    names.clear();
    for (auto& t : probe->GetEnemyTargets(5, {0, 0, 0})) names.push_back(t->name());
    EXPECT_EQ(names, (std::vector<std::string>{"body_b", "body_a", "body_b", "body_a", "body_b"}));
    EXPECT_EQ(probe->FindClosestEnemyTransform()->name(), "body_b");

    // Ties: the one examined first (listing order) is kept.
    auto rt2 = MakeBattle({{"left", {-1, 0}}, {"right", {1, 0}}});
    Vec3 aim = Bullet::FindDirectionToClosestEnemy(*rt2->activeScene(), {0, 0, 0});
    EXPECT_NEAR(aim.x, -1.f, 1e-6f);
    Bullet* probe2 = Spawn(*rt2, "attacks/hammer", {0, 0});
    EXPECT_EQ(probe2->FindClosestEnemyTransform()->name(), "body_left");

    // No enemy: straight up, no nearest, an empty target list.
    auto empty = MakeBattle({});
    Bullet* lone = Spawn(*empty, "attacks/hammer", {0, 0});
    EXPECT_EQ(Bullet::FindDirectionToClosestEnemy(*empty->activeScene(), {0, 0, 0}), (Vec3{0, 1, 0}));
    EXPECT_FALSE(lone->FindClosestEnemyTransform());
    EXPECT_TRUE(lone->GetEnemyTargets(5, {0, 0, 0}).empty());

    // An inactive enemy is no candidate.
    Unit(*rt2, "left")->SetActive(false);
    EXPECT_EQ(probe2->FindClosestEnemyTransform()->name(), "body_right");
    EXPECT_NEAR(Bullet::FindDirectionToClosestEnemy(*rt2->activeScene(), {0, 0, 0}).x, 1.f, 1e-6f);
}

TEST(AttackDispatch, EveryAttackFileIsLinkedAndRegisteredUnderItsNameAndNumber) {
    // The build lists the attack files; one the linker dropped, or two claiming a name or a number, shows here.
    EXPECT_TRUE(game::AttackKinds::Problems().empty()) << game::AttackKinds::Problems().front();
    const std::pair<const char*, AttackType> named[] = {
        {"Wizard_MagicBall", AttackType::Wizard_MagicBall},
        {"Wizard_WizStone", AttackType::Wizard_WizStone},
        {"Wizard_Dagger", AttackType::Wizard_Dagger},
        {"Wizard_WindPush", AttackType::Wizard_WindPush},
        {"Inventor_FireBomb", AttackType::Inventor_FireBomb},
        {"Inventor_Piercing_Cogs", AttackType::Inventor_Piercing_Cogs},
        {"Inventor_Dagger", AttackType::Inventor_Dagger},
        {"Inventor_Drone", AttackType::Inventor_Drone},
        {"Samurai_Hammer", AttackType::Samurai_Hammer},
        {"Samurai_Blades", AttackType::Samurai_Blades},
        {"Samurai_ArrowRain", AttackType::Samurai_ArrowRain},
        {"Samurai_Shiruken_Spinning", AttackType::Samurai_Shiruken_Spinning},
        {"Wizard_Freeze", AttackType::Wizard_Freeze},
    };
    for (const auto& [name, type] : named) {
        SCOPED_TRACE(name);
        const game::AttackKind* kind = game::AttackKinds::Find(type);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->name, name);
        EXPECT_EQ(game::AttackKinds::Find(std::string_view(name)), kind);
        EXPECT_FALSE(kind->noun.empty());
    }
    // Listed by number, each once.
    const auto& all = game::AttackKinds::All();
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(static_cast<int>(all[i - 1]->type), static_cast<int>(all[i]->type));
    EXPECT_EQ(game::AttackKinds::Find(static_cast<AttackType>(-1)), nullptr);
    EXPECT_EQ(game::AttackKinds::Find(std::string_view("Inventor_Laser")), nullptr);
}

TEST(AttackDispatch, TheFirstSixTypesSteerAndANumberNamingNoAttackNeitherSteersNorFires) {
    for (int v = -1; v <= 12; ++v)
        EXPECT_EQ(Bullet::IsSteeringType(static_cast<game::AttackType>(v)), v >= 0 && v < 6) << v;
    EXPECT_FALSE(Bullet::IsSteeringType(static_cast<game::AttackType>(99)));
}

TEST(AttackDispatch, SteeringTurnsTowardAnEnemyBelowOnlyUpToTheRightHandLimit) {
    // An enemy straight below a steering type placed without Initialize (as the card slot does): the heading
    // turns from straight up toward up-and-right at 90 degrees per second and stops at 45 degrees.
    auto rt = MakeBattle({{"below", {0, -3}}});
    Bullet* stone = Spawn(*rt, "attacks/wiz_stone", {0, 0});
    Bullet* hammer = Spawn(*rt, "attacks/hammer", {1, 0});  // types 6 to 11 have no steering step
    EXPECT_EQ(stone->ClampToSteerRange({0, -1, 0}), stone->ClampToSteerRange({-0.1f, -1, 0}));
    Vec3 limit = stone->ClampToSteerRange({0, -1, 0});
    EXPECT_NEAR(limit.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(limit.y, std::sqrt(0.5f), 1e-5f);
    const Vec3 upLeft = Vec3(-0.5f, 1, 0).Normalized();
    EXPECT_NEAR(stone->ClampToSteerRange(upLeft).x, upLeft.x, 1e-5f);  // inside the range: kept
    Vec3 left = stone->ClampToSteerRange({-1, 0.1f, 0});
    EXPECT_NEAR(left.x, -std::sqrt(0.5f), 1e-5f);  // outside on the left: the left limit

    testing_support::Step(*rt, 15);
    float angle = std::atan2(stone->direction().x, stone->direction().y) * engine::kRad2Deg;
    EXPECT_NEAR(angle, 22.5f, 0.01f);  // 15 frames at 1.5 degrees
    EXPECT_NEAR(stone->gameObject().rotation(), -22.5f, 0.01f);
    testing_support::Step(*rt, 45);
    EXPECT_NEAR(stone->direction().x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(stone->direction().y, std::sqrt(0.5f), 1e-4f);
    // It moved at the field default of 5 units per second all along: 2.5 units on the turn, 2.5 straight.
    EXPECT_NEAR(stone->gameObject().position().Length(), 4.84f, 0.03f);  // a 5-unit path, curved at first
    EXPECT_EQ(hammer->gameObject().position(), (Vec3{1, 0, 0}));
}

TEST(AttackDispatch, WithNoEnemyASteeringTypeFliesStraightOn) {
    auto rt = MakeBattle({});
    Bullet* cog = Spawn(*rt, "attacks/cog", {0, 0});
    testing_support::Step(*rt, 60);
    EXPECT_NEAR(cog->gameObject().position().x, 0.f, 1e-5f);
    EXPECT_NEAR(cog->gameObject().position().y, 5.f, 1e-3f);
}

TEST(AttackDispatch, SweptHitCatchesAnEnemyBetweenTwoFrames) {
    const Vec3 prev{0, 0, 0}, next{0, 1, 0};
    EXPECT_TRUE(Bullet::SweptHit(prev, next, {0.1f, 0.5f, 0}, 0.28f));   // neither end within 0.28
    EXPECT_TRUE(Bullet::SweptHit(prev, next, {0.28f, 0.5f, 0}, 0.28f));  // exactly at the radius
    EXPECT_FALSE(Bullet::SweptHit(prev, next, {0.5f, 0.5f, 0}, 0.28f));
    EXPECT_FALSE(Bullet::SweptHit(prev, next, {0, 1.3f, 0}, 0.28f));  // beyond the end of the move
    EXPECT_EQ(Bullet::ClosestPointOnSegment(prev, prev, {3, 3, 0}), prev);
    EXPECT_EQ(Bullet::ClosestPointOnSegment(prev, next, {2, 0.25f, 0}), (Vec3{0, 0.25f, 0}));
    EXPECT_EQ(Bullet::ClosestPointOnSegment(prev, next, {0, -2, 0}), prev);
}

TEST(AttackDispatch, StoneVolleyIsCompleteWhenFireReturnsButMagicBallsComeOneByOne) {
    auto rt = MakeBattle({{"a", {0, 4}}, {"b", {1, 4}}});
    engine::Scene& scene = *rt->activeScene();
    Bullet::Fire(scene, Card(*rt, "wiz_stone"), kDeck);
    auto all = scene.FindObjectsOfType<Bullet>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0]->IsDestroying());  // the parent
    EXPECT_EQ(LiveBullets(*rt).size(), 2u);
    testing_support::Step(*rt);

    Bullet::Fire(scene, Card(*rt, "wiz_ring"), kDeck);
    auto balls = LiveBullets(*rt);
    ASSERT_EQ(balls.size(), 4u);  // two stones, the magic-ball parent and its first ball
    EXPECT_EQ(balls[2]->attackType, AttackType::Wizard_MagicBall);
    EXPECT_TRUE(balls[3]->gameObject().FindChild("trail_vfx")->activeSelf());
    EXPECT_FALSE(balls[2]->gameObject().FindChild("trail_vfx")->activeSelf());
    testing_support::Step(*rt, 5);  // 0.08 s later the second ball
    EXPECT_EQ(LiveBullets(*rt).size(), 5u);
}

}  // namespace
