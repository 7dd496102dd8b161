// SPDX-License-Identifier: MIT
// Every card's attack is drawn on the screen while in flight. With DECKGUARD_SHOT_DIR set, each frame is also
// written there as a PNG (attack_<card>.png) through the offscreen platform, to look at as a player would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Scripts/battle/CardDeckAnimator.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/sdl/Platform.h"
#include "tests/game/AttackTestFixtures.h"

using namespace attack_fixtures;

namespace {

// Returns a run of JSON objects without enclosing brackets, since SceneJson joins its extras with
// commas inside the "objects" array; one extra can thus carry the camera, the backdrop and the
// decks together. The decks stand at x -1.8, 0 and 1.8, the values the cases below use as deckX.
std::string Scenery() {
    std::string s = R"({"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "arena", "position": [0, 0, 50], "components": [
            {"type": "SpriteRenderer", "sprite": "sprite:field/arena_0", "size": [5.625, 10], "sortingOrder": -100}]},
        {"name": "fortress", "position": [0, -3.0, 40], "components": [
            {"type": "SpriteRenderer", "sprite": "sprite:field/fortress", "size": [5.625, 1.5625], "sortingOrder": -50}]},
        {"template": "battle/deck_inventor", "position": [-1.8, -4.1, 0]},
        {"template": "battle/deck_wizard", "position": [0, -4.1, 0]},
        {"template": "battle/deck_samurai", "position": [1.8, -4.1, 0]})";
    return s;
}

/// Enemy units with their body art, spread over the upper field.
std::vector<EnemySpec> Field() {
    return {{"goblin", {-1.1f, 0.6f}}, {"orc", {0.4f, 1.0f}},  {"skeleton", {1.3f, 0.3f}},
            {"knight", {-0.3f, 2.2f}}, {"brute", {1.0f, 2.8f}}, {"goblin2", {-1.4f, 3.0f}}};
}

// For each card a battle is built, one volley is fired by hand, the scene runs for the case's
// number of frames, and the projectiles are then counted in the renderer's draw list. The picture
// file comes from that same list.
TEST(AttackOnScreen, EveryCardsAttackIsDrawnInFlight) {
    struct Case {
        const char* card;
        const char* art;  // the projectile's picture
        float deckX;
        int frames;  // how long after the fire the frame is taken
        int atLeast;  // projectiles in the picture
    };
    const Case cases[] = {
        {"wiz_ring", "attacks/magic_ball", 0, 40, 3},      {"wiz_stone", "attacks/wiz_stone", 0, 45, 3},
        {"wiz_dagger", "attacks/wiz_dagger", 0, 30, 4},    {"wiz_feather", "attacks/wind", 0, 20, 1},
        {"inv_bomb", "attacks/fire_bomb", -1.8f, 45, 3},   {"inv_cog", "attacks/cog", -1.8f, 60, 3},
        {"inv_sword", "attacks/inv_dagger", -1.8f, 40, 4}, {"inv_bee", "attacks/bee", -1.8f, 70, 5},
        {"sam_hammer", "attacks/hammer", 1.8f, 40, 5},     {"sam_knife", "attacks/blade", 1.8f, 30, 5},
        {"sam_arrow", "attacks/arrow", 1.8f, 22, 4},       {"sam_shuriken", "attacks/shuriken", 1.8f, 40, 5},
    };
    // When the variable is unset, platform stays null and the test checks the draw list alone,
    // without writing pictures.
    const char* shotDir = std::getenv("DECKGUARD_SHOT_DIR");
    std::unique_ptr<engine::Platform> platform;
    engine::Log platformLog;
    if (shotDir) {
        std::filesystem::create_directories(shotDir);
        engine::PlatformOptions o;
        o.window = false;
        o.audio = false;
        o.dataDir = engine::DefaultDataDir();
        platform = engine::Platform::Create(o, platformLog);
        ASSERT_NE(platform, nullptr);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // A new runtime with the same seed for each card keeps projectiles of one case out of the
        // next one's count.
        auto rt = MakeBattle(Field(), {Scenery()}, 3);
        for (const char* kind : {"goblin", "orc", "skeleton", "knight", "brute", "goblin2"}) {
            // The second goblin needs its own id, because bodies are looked up by name
            // ("body_<id>"), but it shares the first one's picture.
            std::string art = std::string(kind) == "goblin2" ? "goblin" : kind;
            // The fixture's bodies carry no renderer, so without this the units would be missing
            // from the saved picture.
            auto* r = Body(*rt, kind)->AddComponent<engine::SpriteRenderer>();
            r->sprite = rt->assets().Find<engine::Sprite>("sprite", "enemies/" + art + "_body");
            r->size = {0.9f, 0.9f};
            r->sortingOrder = 10;
        }
        // Must come before the first step: a deck that fired its own card would add projectiles to
        // the count.
        for (auto* deck : rt->activeScene()->FindObjectsOfType<game::CardDeckAnimator>()) deck->PauseFiring();
        testing_support::Step(*rt, 50);  // the decks shuffle and show their first cards, firing nothing
        game::CardSO& card = Card(*rt, c.card);
        // Set before firing, as Fire is handed this card. Card() has already set volleyMaxLevel to
        // 0, so no cap from the data applies to the level 3 volley.
        card.sessionLevel = 3;
        // Fired from where Scenery() places the hero's deck, for example x -1.8 for the inv_
        // cards.
        game::Bullet::Fire(*rt->activeScene(), card, {c.deckX, -4.1f, 0});
        testing_support::Step(*rt, c.frames);

        const engine::DrawList& list = rt->GetService<engine::Renderer>()->BuildNow();
        const engine::LogicalRect screen{0, 0, engine::kScreenWidth, engine::kScreenHeight};
        // A quad counts when it shows the case's picture, its centre is on the screen and its
        // alpha is above 0.05, so projectiles that have left or almost faded out are ignored. The
        // result is compared as a minimum: wiz_ring passes with 3 or more after 40 frames.
        int visible = 0;
        for (const auto& cmd : list.Commands())
            if (const auto* q = std::get_if<engine::QuadCommand>(&cmd))
                if (q->image == c.art && screen.Contains(q->center) && q->tint.a > 0.05f) ++visible;
        EXPECT_GE(visible, c.atLeast);

        if (platform) {
            platform->Present(list);
            std::string path = (std::filesystem::path(shotDir) / ("attack_" + std::string(c.card) + ".png")).string();
            EXPECT_TRUE(platform->SaveScreenshot(path));
        }
    }
}

}  // namespace
