// The real battle scene from data/, played by the built-in player: the decks fire, units die and pay out their
// coins, the first level is won from a first-run save, and every level plays without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Scripts/AutoPlayer.h"
#include "Scripts/Bullet.h"
#include "Scripts/EnemyBehaviour.h"
#include "Scripts/GameManager.h"
#include "Scripts/LevelManager.h"
#include "Scripts/LobbyManager.h"
#include "Scripts/RockBedManager.h"
#include "Scripts/UIManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputQueue.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace {

const std::vector<engine::AnalyticsEvent>& Events(engine::Runtime& rt) {
    return dynamic_cast<engine::MemoryAnalytics*>(rt.Get<engine::Analytics>())->Events();
}

/// A runtime on the real data whose store holds what the lobby writes on its first start, with the built-in player.
std::unique_ptr<engine::Runtime> FirstRunBattle(uint64_t seed, game::AutoPlayer::Policy policy) {
    auto rt = testing_support::MakeGameRuntime(seed);
    testing_support::LoadFixtureScene(*rt, R"({"objects": [{"name": "Lobby", "components": [{"type": "LobbyManager"}]}]})",
                                      "LobbyStart");
    auto* lobby = rt->activeScene()->FindObjectOfType<game::LobbyManager>();
    lobby->EnsureDefaults_OnlyFirstUnlocked();
    lobby->EnsureProgressDefaults();
    if (!rt->Get<engine::InputQueue>()) rt->Provide(std::make_shared<engine::InputQueue>());
    rt->AddService(std::make_unique<game::AutoPlayer>(*rt, policy));
    return rt;
}

bool Finished(engine::Runtime& rt) {
    const auto& ev = Events(rt);
    return std::any_of(ev.begin(), ev.end(), [](const engine::AnalyticsEvent& e) { return e.name == "game_finished"; });
}

TEST(RealBattle, TheFirstBattleIsWonWithEitherStartingHeroAndThePlayerGoesOnToTheNextLevel) {
    // The player picks the hero (slot 0 Inventor, 1 Wizard); the built-in player then takes the first offer and
    // presses next level on the win board.
    for (int heroSlot : {0, 1}) {
        SCOPED_TRACE("hero slot " + std::to_string(heroSlot));
        auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
        rt->GetService<game::AutoPlayer>()->shopAfterWin = false;  // the win board's next level, not the lobby
        auto& prefs = *rt->Get<engine::Prefs>();
        rt->LoadSceneNow("Game");
        testing_support::Step(*rt, 30);  // the board has come in; the built-in player is still reading it
        auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
        ASSERT_TRUE(testing_support::Tap(*rt, *ui->offeredCardSlots[heroSlot].get()));
        std::set<uint64_t> attacks;
        int goldSteps = 0, lastGold = prefs.GetInt("gold", 0);
        int frames = 0, units = 0;
        for (; frames < 60 * 60 && !Finished(*rt); ++frames) {
            testing_support::Step(*rt);
            if (auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>()) units = gm->totalEnemies();
            for (auto* b : rt->activeScene()->FindObjectsOfType<game::Bullet>()) attacks.insert(b->ListingSeq());
            const int g = prefs.GetInt("gold", 0);
            if (g > lastGold) ++goldSteps;
            lastGold = g;
        }
        ASSERT_TRUE(Finished(*rt)) << "no end after " << frames << " frames";
        EXPECT_TRUE(Events(*rt).back().won);
        EXPECT_EQ(prefs.GetInt(heroSlot == 0 ? "Deck_Inventor_Active" : "Deck_Wizard_Active", 0), 1);
        EXPECT_GT(attacks.size(), 20u) << "the deck fires volleys";
        ASSERT_GT(units, 0);
        EXPECT_GT(goldSteps, 2 * units) << "gold rises coin by coin and kill by kill";
        EXPECT_GT(prefs.GetInt("gold", 0), 30);
        EXPECT_EQ(prefs.GetInt("NextLevelIndex", 0), 1);
        EXPECT_EQ(prefs.GetInt("battlesCompleted", 0), 1);
        EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 0);

        // The win board's next level reloads the battle one level further on.
        auto* before = rt->activeScene();
        for (int i = 0; i < 5 * 60 && rt->activeScene() == before; ++i) testing_support::Step(*rt);
        EXPECT_EQ(rt->activeScene()->name(), "Game");
        EXPECT_EQ(prefs.GetInt("NextLevelIndex", 0), 2);
    }
}

TEST(RealBattle, AHeroPickOfTwoShowsThemSideBySideInTheMiddleOfTheBoard) {
    auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
    // The first battle offers the Inventor and the Wizard.
    rt->LoadSceneNow("Game");
    testing_support::Step(*rt, 40);
    auto* ui = rt->activeScene()->FindObjectOfType<game::UIManager>();
    ASSERT_TRUE(ui->roguelikeBoard->activeSelf());
    engine::UiSystem::Of(*rt)->Layout();
    std::vector<float> centres;
    for (auto& slot : ui->offeredCardSlots)
        if (slot->activeInHierarchy()) {
            engine::LogicalRect r = engine::ScreenRectOf(*slot->GetComponent<engine::RectTransform>());
            centres.push_back(r.x + r.w / 2);
        }
    ASSERT_EQ(centres.size(), 2u);
    const engine::LogicalRect board = engine::ScreenRectOf(*ui->roguelikeBoard->GetComponent<engine::RectTransform>());
    EXPECT_NEAR((centres[0] + centres[1]) / 2, board.x + board.w / 2, 1.0f);
    EXPECT_GT(centres[1] - centres[0], board.w / 5) << "apart, not on top of one another";
}

TEST(RealBattle, TheFortressWallReachesBothScreenEdgesEvenAtTheSmallestOfItsHitPulse) {
    auto rt = FirstRunBattle(7, game::AutoPlayer::Policy::First);
    rt->LoadSceneNow("Game");
    testing_support::Step(*rt);
    auto* bed = rt->activeScene()->FindObjectOfType<game::RockBedManager>();
    auto* camera = rt->activeScene()->FindObjectOfType<engine::Camera>();
    ASSERT_TRUE(bed && bed->spriteRenderer && camera);
    const engine::GameObject& wall = bed->gameObject();
    float halfWall = bed->spriteRenderer->DrawSize().x * wall.localScale().x * (1 - bed->scaleAmplitude) / 2;
    float viewLeft = camera->gameObject().position().x - camera->HalfWidth();
    float viewRight = camera->gameObject().position().x + camera->HalfWidth();
    EXPECT_LE(wall.position().x - halfWall, viewLeft) << "grass shows at the left edge while the wall shrinks";
    EXPECT_GE(wall.position().x + halfWall, viewRight) << "grass shows at the right edge while the wall shrinks";
}

TEST(RealBattle, EveryLevelPlaysWithoutErrorsUnderTheRandomPlayer) {
    auto probe = testing_support::MakeGameRuntime(1);
    probe->LoadSceneNow("Game");
    const int levels = static_cast<int>(probe->activeScene()->FindObjectOfType<game::LevelManager>()->levels.size());
    ASSERT_GE(levels, 5);
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        auto rt = FirstRunBattle(100 + level, game::AutoPlayer::Policy::Random);
        rt->Get<engine::Prefs>()->SetInt("NextLevelIndex", level);
        rt->LoadSceneNow("Game");
        std::set<uint64_t> units;
        for (int i = 0; i < 3000 && !Finished(*rt); ++i) {
            testing_support::Step(*rt);
            for (auto* eb : rt->activeScene()->FindObjectsOfType<game::EnemyBehaviour>()) units.insert(eb->ListingSeq());
        }
        EXPECT_GE(units.size(), 3u) << "units spawned";
        EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 0);
    }
}

}  // namespace
