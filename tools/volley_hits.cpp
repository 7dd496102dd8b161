// SPDX-License-Identifier: MIT
// Measures how much a fan volley hurts at each card level: six units standing in six fixed layouts, 20 volleys per
// layout and level fired from the card's own deck, and the mean number of hits (enemies damaged, once per
// projectile and enemy) per volley, and after it how many of a volley's projectiles started off the screen. A card
// level must never lower the first figure.
//   bin/build release volley-hits && build/volley-hits [CARD ...]     (default: inv_cog sam_shuriken)
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "tests/support/Harness.h"

namespace {

using engine::Vec3;

constexpr int kLayouts = 6;
constexpr int kVolleys = 20;
constexpr int kLevels = 9;
constexpr int kHealth = 1000000000;

/// Six units per layout (world units): a row, a column, a cluster, the left and right flanks, and a line at the
/// fortress.
const Vec3 kLayout[kLayouts][6] = {
    {{-2.0f, 1.5f, 0}, {-1.2f, 1.5f, 0}, {-0.4f, 1.5f, 0}, {0.4f, 1.5f, 0}, {1.2f, 1.5f, 0}, {2.0f, 1.5f, 0}},
    {{0, -1.5f, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, {0, 1.5f, 0}, {0, 2.5f, 0}, {0, 3.5f, 0}},
    {{-0.5f, 2.0f, 0}, {0.5f, 2.0f, 0}, {0, 2.6f, 0}, {-0.6f, 1.3f, 0}, {0.6f, 1.3f, 0}, {0, 1.6f, 0}},
    {{-2.2f, -1.0f, 0}, {-1.6f, 0.0f, 0}, {-2.1f, 1.0f, 0}, {-1.5f, 2.0f, 0}, {-2.0f, 3.0f, 0}, {-1.4f, 3.5f, 0}},
    {{2.2f, -1.0f, 0}, {1.6f, 0.0f, 0}, {2.1f, 1.0f, 0}, {1.5f, 2.0f, 0}, {2.0f, 3.0f, 0}, {1.4f, 3.5f, 0}},
    {{-2.0f, -2.0f, 0}, {-1.2f, -1.9f, 0}, {-0.4f, -2.0f, 0}, {0.4f, -1.9f, 0}, {1.2f, -2.0f, 0}, {2.0f, -1.9f, 0}},
};

std::string SceneJson(const Vec3 (&units)[6]) {
    std::string objs;
    for (int i = 0; i < 6; ++i) {
        const std::string id = std::to_string(i);
        objs += (i ? ",\n" : "") + std::string(R"({"name": "unit", "id": "u)") + id + R"(", "position": [)" +
                std::to_string(units[i].x) + ", " + std::to_string(units[i].y) + R"(, 0],
            "components": [{"type": "Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0}],
            "children": [{"name": "body", "tag": "Enemy", "components": [
                {"type": "EnemyBehaviour", "enemyObject": "#u)" + id + R"(", "moveSpeed": 0, "health": )" +
                std::to_string(kHealth) + R"(},
                {"type": "Collider2D", "shape": "Circle", "radius": 0.25}]}]})";
    }
    return "{\"objects\": [" + objs + "]}";
}

/// The deck a card's hero fires from (world units): the hero whose cards list it, in deck order.
Vec3 DeckOf(engine::Runtime& rt, const game::CardSO& card) {
    const char* heroes[] = {"Inventor", "Wizard", "Samurai"};
    const float x[] = {-1.8f, 0.f, 1.8f};
    for (int h = 0; h < 3; ++h)
        if (const auto* hero = rt.assets().Find<game::HeroSO>("hero", heroes[h]))
            for (const auto& c : hero->heroCards)
                if (c.get() == &card) return {x[h], -4.1f, 0};
    return {0, -4.1f, 0};
}

struct Figures {
    double hits = 0;      // mean enemies hit per volley
    double offScreen = 0;  // mean projectiles per volley that started off the screen
};

/// The figures of one card at one level over every layout.
Figures Measure(const std::string& cardKey, int level) {
    const float halfWidth = 5.f * engine::kScreenWidth / engine::kScreenHeight;  // the battle's view, world units
    long long hits = 0, offScreen = 0;
    for (int layout = 0; layout < kLayouts; ++layout) {
        auto rt = testing_support::MakeGameRuntime(static_cast<uint64_t>(1000 + layout));
        testing_support::LoadFixtureScene(*rt, SceneJson(kLayout[layout]));
        game::CardSO* card = rt->assets().Find<game::CardSO>("card", cardKey);
        if (!card || card->baseDmg <= 0) {
            std::fprintf(stderr, "volley-hits: no card %s with damage\n", cardKey.c_str());
            std::exit(2);
        }
        card->sessionLevel = level;
        engine::Scene& scene = *rt->activeScene();
        testing_support::Step(*rt, 5);
        std::set<uint64_t> seen;
        for (int v = 0; v < kVolleys; ++v) {
            game::Bullet::Fire(scene, *card, DeckOf(*rt, *card));
            // Until the volley is over (every projectile gone), at most 15 seconds.
            for (int f = 0; f < 60 * 15; ++f) {
                testing_support::Step(*rt);
                bool any = false;
                for (auto* b : scene.FindObjectsOfType<game::Bullet>()) {
                    if (b->IsDestroying()) continue;
                    any = true;
                    if (!seen.insert(b->ListingSeq()).second) continue;
                    const Vec3 p = b->gameObject().position();
                    if (std::fabs(p.x) > halfWidth || std::fabs(p.y) > 5.f) ++offScreen;
                }
                if (!any) break;
            }
            for (auto* eb : scene.FindObjectsOfType<game::EnemyBehaviour>()) {
                hits += (kHealth - eb->health) / card->baseDmg;
                eb->health = kHealth;
            }
        }
    }
    return {static_cast<double>(hits) / (kLayouts * kVolleys), static_cast<double>(offScreen) / (kLayouts * kVolleys)};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> cards;
    for (int i = 1; i < argc; ++i) cards.emplace_back(argv[i]);
    if (cards.empty()) cards = {"inv_cog", "sam_shuriken"};
    std::printf("%-18s", "level");
    for (int level = 1; level <= kLevels; ++level) std::printf("%7d", level);
    std::printf("\n");
    for (const std::string& card : cards) {
        std::vector<Figures> figures;
        for (int level = 1; level <= kLevels; ++level) figures.push_back(Measure(card, level));
        std::printf("%-18s", (card + " hits").c_str());
        for (const Figures& f : figures) std::printf("%7.2f", f.hits);
        std::printf("\n%-18s", "  off-screen");
        for (const Figures& f : figures) std::printf("%7.2f", f.offScreen);
        std::printf("\n");
    }
    return 0;
}
