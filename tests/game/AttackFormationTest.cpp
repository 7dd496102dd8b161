// SPDX-License-Identifier: MIT
// Where the clones of the formed volleys start and when they set off: the dagger and blade formations with their
// start delays, the alternating swing of the blades and the hammer fan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/AttackTestFixtures.h"

using namespace attack_fixtures;
using engine::Vec3;
using game::Bullet;

namespace {

/// Start point (world units) and start delay (seconds) of one clone.
struct Start {
    float x, y, delay;
};

/// One enemy straight above the deck and far enough that no clone arrives during a check.
std::unique_ptr<engine::Runtime> FireAtFarEnemy(const char* key, int level) {
    auto rt = MakeBattle({{"a", {0, 6}}});
    game::CardSO& card = Card(*rt, key);
    card.sessionLevel = level;
    Bullet::Fire(*rt->activeScene(), card, kDeck);
    return rt;
}

TEST(AttackFormation, DaggerAndBladeVolleysStartInTheirFormationAndSetOffInTurn) {
    // The deck is at (0, -4) and the enemy straight above: ahead is +y, the formation's left side is -x.
    const std::vector<Start> wedge = {{0, -3.75f, 0}, {-0.21f, -4.35f, 0.08f}, {0.21f, -4.35f, 0.08f}};
    const std::vector<Start> four = {{-0.2f, -3.75f, 0}, {0.2f, -3.75f, 0}, {-0.35f, -4.35f, 0.08f}, {0.35f, -4.35f, 0.08f}};
    std::vector<Start> six = four;
    six.push_back({0, -4.75f, 0.10f});
    six.push_back({0, -4.85f, 0.12f});
    struct Case {
        const char* card;
        int level;
        std::vector<Start> starts;
    };
    const Case cases[] = {
        {"wiz_dagger", 1, wedge}, {"wiz_dagger", 4, six}, {"inv_sword", 1, wedge}, {"inv_sword", 2, four},
        {"sam_knife", 1, four},   {"sam_knife", 3, six},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " level " + std::to_string(c.level));
        auto rt = FireAtFarEnemy(c.card, c.level);
        std::vector<Bullet*> clones = LiveBullets(*rt);
        ASSERT_EQ(clones.size(), c.starts.size());
        for (size_t k = 0; k < clones.size(); ++k) {
            EXPECT_NEAR(clones[k]->gameObject().position().x, c.starts[k].x, 1e-4f) << "clone " << k;
            EXPECT_NEAR(clones[k]->gameObject().position().y, c.starts[k].y, 1e-4f) << "clone " << k;
        }
        // Each blade stays on its start point until its delay has passed, then flies. (Daggers also take the
        // steering step every frame from the start, so they show no wait.)
        if (c.card != std::string("sam_knife")) continue;
        for (int frame = 1; frame <= 10; ++frame) {
            testing_support::Step(*rt);
            const float elapsed = static_cast<float>(frame) / 60.f;
            for (size_t k = 0; k < clones.size(); ++k) {
                const float delay = c.starts[k].delay;
                if (std::fabs(elapsed - delay) < 0.005f) continue;  // too close to call at this frame
                const Vec3 p = clones[k]->gameObject().position();
                const bool atStart = std::fabs(p.x - c.starts[k].x) < 1e-5f && std::fabs(p.y - c.starts[k].y) < 1e-5f;
                EXPECT_EQ(atStart, elapsed < delay) << "clone " << k << " frame " << frame;
            }
        }
    }
}

TEST(AttackFormation, BladesSwingToAlternateSides) {
    // Six blades: in the wider formation every second blade swings the other way, the first to the formation's
    // left (-x here).
    auto rt = FireAtFarEnemy("sam_knife", 3);
    std::vector<Bullet*> blades = LiveBullets(*rt);
    ASSERT_EQ(blades.size(), 6u);
    std::vector<float> startX;
    for (Bullet* b : blades) startX.push_back(b->gameObject().position().x);
    testing_support::Step(*rt, 20);  // every blade has flown at least 0.2 s, none has arrived
    for (size_t k = 0; k < blades.size(); ++k) {
        const float dx = blades[k]->gameObject().position().x - startX[k];
        if (k % 2 == 0)
            EXPECT_LT(dx, -0.1f) << "blade " << k;
        else
            EXPECT_GT(dx, 0.1f) << "blade " << k;
    }
}

TEST(AttackFormation, HammersStartInAFanAndSetOffOneAfterAnother) {
    // Four hammers, 16 degrees apart about straight up, each 0.3 further out along its heading and 0.18 further to
    // the formation's left (-x); hammer i waits 0.06·i seconds.
    const std::vector<Start> fan = {
        {0.27f, -4.f, 0}, {0.1318f, -3.7029f, 0.06f}, {-0.1735f, -3.4058f, 0.12f}, {-0.6361f, -3.1778f, 0.18f}};
    auto rt = FireAtFarEnemy("sam_hammer", 1);
    std::vector<Bullet*> hammers = LiveBullets(*rt);
    ASSERT_EQ(hammers.size(), fan.size());
    for (size_t k = 0; k < hammers.size(); ++k) {
        EXPECT_NEAR(hammers[k]->gameObject().position().x, fan[k].x, 1e-3f) << "hammer " << k;
        EXPECT_NEAR(hammers[k]->gameObject().position().y, fan[k].y, 1e-3f) << "hammer " << k;
    }
    testing_support::Step(*rt, 5);  // 0.083 s: the first two have set off, the last two still wait
    for (size_t k = 0; k < hammers.size(); ++k) {
        const Vec3 p = hammers[k]->gameObject().position();
        const bool atStart = std::fabs(p.x - fan[k].x) < 1e-3f && std::fabs(p.y - fan[k].y) < 1e-3f;
        EXPECT_EQ(atStart, k >= 2) << "hammer " << k;
    }
}

TEST(AttackFormation, ShurikenFanHeadsForTheNearestEnemyAndTheFirstListedOfTwoAsNear) {
    // Four shuriken at level 1; the first starts 0.18 to the fan's right of the deck: below it for a fan heading
    // up and right, above it for one heading up and left.
    struct Case {
        const char* what;
        std::vector<EnemySpec> enemies;
        float firstY;
    };
    const float below = -4 - 0.18f * 2 / std::sqrt(13.f), above = -4 + 0.18f * 2 / std::sqrt(13.f);
    const Case cases[] = {
        {"nearest listed first", {{"near", {2, -1}}, {"far", {0, 3}}}, below},
        {"nearest listed last", {{"far", {0, 3}}, {"near", {2, -1}}}, below},
        {"a tie, left one listed first", {{"left", {-2, -1}}, {"right", {2, -1}}}, above},
        {"a tie, right one listed first", {{"right", {2, -1}}, {"left", {-2, -1}}}, below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rt = MakeBattle(c.enemies);
        Bullet::Fire(*rt->activeScene(), Card(*rt, "sam_shuriken"), kDeck);
        std::vector<Bullet*> live = LiveBullets(*rt);
        ASSERT_EQ(live.size(), 2u) << "the volley and its first shuriken";
        EXPECT_NEAR(live[1]->gameObject().position().x, 0.18f * 3 / std::sqrt(13.f), 1e-4f);
        EXPECT_NEAR(live[1]->gameObject().position().y, c.firstY, 1e-4f);
    }
}

/// True when something of go's tree is drawn: an enabled sprite renderer on an object active in the hierarchy.
bool Drawn(engine::GameObject& go) {
    if (auto* r = go.GetComponent<engine::SpriteRenderer>(); r && r->enabled() && go.activeInHierarchy()) return true;
    for (auto* ch : go.children())
        if (Drawn(*ch)) return true;
    return false;
}

TEST(AttackFormation, ACogFanThatFitsIsKeptOneThatWouldLeaveTheScreenSpreadsUpTheField) {
    // Level 1 at an enemy straight above: the 90-degree fan points up the field and stays on the screen.
    auto rt = MakeBattle({{"a", {0, 2}}});
    Bullet::Fire(*rt->activeScene(), Card(*rt, "inv_cog"), kDeck);
    std::vector<Bullet*> live = LiveBullets(*rt);
    ASSERT_EQ(live.size(), 2u) << "the volley and its first cog";
    EXPECT_NEAR(live[1]->gameObject().position().x, 0.3f, 1e-4f);
    EXPECT_NEAR(live[1]->gameObject().position().y, -4.f, 1e-4f);
    EXPECT_NEAR(live[1]->direction().x, std::sqrt(0.5f), 1e-4f) << "the first cog furthest to the right";

    // Every level from either flank: each cog and shuriken starts on the screen and, for cogs, heads up the field.
    const float halfWidth = 5.f * engine::kScreenWidth / engine::kScreenHeight;
    for (const char* key : {"inv_cog", "sam_shuriken"})
        for (int level = 1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(key) + " level " + std::to_string(level));
            auto field = MakeBattle({{"a", {-2.2f, -1}}, {"b", {1.6f, 0}}, {"c", {-0.5f, 2}}, {"d", {2, 3}}});
            game::CardSO& card = Card(*field, key);
            card.sessionLevel = level;
            const float deckX = std::string(key) == "inv_cog" ? -1.8f : 1.8f;
            Bullet::Fire(*field->activeScene(), card, {deckX, -4.1f, 0});
            std::set<uint64_t> seen;
            int clones = 0;
            for (int f = 0; f < 8 * 60 && !LiveBullets(*field).empty(); ++f) {
                for (Bullet* b : LiveBullets(*field)) {
                    if (b->attackType != card.attackType || !seen.insert(b->ListingSeq()).second) continue;
                    const engine::Vec3 p = b->gameObject().position();
                    if (seen.size() == 1) continue;  // the volley itself, on the deck
                    ++clones;
                    EXPECT_LE(std::fabs(p.x), halfWidth) << "clone " << clones;
                    EXPECT_LE(std::fabs(p.y), 5.f) << "clone " << clones;
                    if (card.attackType == game::AttackType::Inventor_Piercing_Cogs) {
                        EXPECT_GT(b->direction().y, 0.f) << "clone " << clones;
                    }
                }
                testing_support::Step(*field);
            }
            EXPECT_EQ(clones, std::string(key) == "inv_cog" ? std::clamp(2 * level + 4, 6, 18)
                                                            : std::clamp(4 * level, 4, 24));
        }
}

TEST(AttackFormation, OnlyWhatCanHitIsDrawnTheVolleysOfCogsBeesAndShurikenAreNot) {
    for (const char* key : {"inv_cog", "inv_bee", "sam_shuriken"}) {
        SCOPED_TRACE(key);
        auto rt = MakeBattle({{"a", {0, 2}}, {"b", {1, 3}}});
        Card(*rt, key).sessionLevel = 3;
        Bullet::Fire(*rt->activeScene(), Card(*rt, key), kDeck);
        const engine::Ref<Bullet> volley(LiveBullets(*rt).front());
        for (int f = 0; f < 30; ++f) {
            testing_support::Step(*rt);
            if (!volley) break;
            EXPECT_FALSE(Drawn(volley->gameObject())) << "frame " << f;
        }
        int drawn = 0;
        for (Bullet* b : LiveBullets(*rt))
            if (b != volley.get() && Drawn(b->gameObject())) ++drawn;
        EXPECT_GE(drawn, 2) << "its clones are";
    }
}

}  // namespace
