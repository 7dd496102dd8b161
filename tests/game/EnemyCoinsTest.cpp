// SPDX-License-Identifier: MIT
// A killed unit's coins: found targets, how many drop, the flight to the coin bar, the gold, and when the unit goes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/shared/CoinBar.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/game/EnemyFixtures.h"
#include "tests/support/CaseNames.h"

using namespace engine;
using namespace enemy_fixtures;
using game::EnemyBehaviour;
using testing_support::Step;

namespace {

/// The battle HUD's coin pieces: an overlay canvas, a full-screen container for flying coins and the coin bar near
/// the top left (its centre at (200, 1840) on the logical screen) with the HUD's coin count on it.
std::string Hud() {
    // The container's anchors span the screen with no size of its own, so it fills the canvas. The
    // bar hangs 80 below the top edge of a screen 1920 high, which puts its centre at 1840. The
    // "#" references tie the CoinBar to this canvas and container, and the UIManager to the count.
    return R"({"name": "hud", "id": "hud", "components": [{"type": "Canvas"}, {"type": "UIManager", "coinsTxt": "#count"}],
         "children": [
            {"name": "fly", "id": "fly", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
            {"name": "bar", "id": "bar", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
                "anchorMax": [0, 1], "anchoredPosition": [200, -80], "sizeDelta": [240, 70]},
                {"type": "Image", "sprite": "sprite:ui/coin"}, {"type": "CoinBar", "canvas": "#hud", "flyContainer": "#fly"}],
             "children": [{"name": "count", "id": "count", "components": [{"type": "RectTransform"},
                {"type": "Text", "text": "0"}]}]}]})";
}

// One goblin under the coin HUD, with a record of the removals. The token is declared last and so
// destroyed first, while the runtime and the list its callback writes to still exist. That
// callback holds this, so a Battle must stay where it was built.
struct Battle {
    std::unique_ptr<Runtime> rt;
    GameObject* fly = nullptr;
    GameObject* bar = nullptr;
    std::vector<std::string> removed;
    Subscription token;

    explicit Battle(const Overrides& set = Overrides{}, uint64_t seed = 7)
        : rt(Field(Hud() + ", " + Unit("u", 0.5f, 1.f, "goblin", With(set)), seed)) {
        fly = rt->activeScene()->FindObject("fly");
        bar = rt->activeScene()->FindObject("bar");
        // Stores names rather than pointers, because the unit is gone by the time a test reads the
        // list.
        token = EnemyBehaviour::OnEnemyDestroyed(*rt).Subscribe(
            [this](EnemyBehaviour& e) { removed.push_back(e.Owner()->name()); });
    }
    // Adds a zero speed to the test's own settings. The unit then stays in place, so a screen
    // position taken before the kill still holds when its coins appear.
    static Overrides With(Overrides set) {
        set.push_back({"moveSpeed", "0"});
        return set;
    }
    // Looks the unit up afresh on each call, since a pointer kept from before would dangle once
    // the unit is removed.
    EnemyBehaviour* unit() { return Unit(*rt, "u"); }
    int Gold() { return rt->prefs().GetInt("gold", 0); }
    /// What the HUD's coin count on the bar shows.
    std::string CountShown() { return rt->activeScene()->FindObject("count")->GetComponent<Text>()->text; }
    /// Coins under the container that are not on their way out.
    std::vector<GameObject*> Coins() {
        std::vector<GameObject*> out;
        // A landed coin can remain among the children while its destruction is pending; leaving it
        // out makes the count drop in the frame it lands.
        for (GameObject* c : fly->children())
            if (c->name() == "CoinFlyUI" && !c->IsDestroying()) out.push_back(c);
        return out;
    }
    /// Kills the unit and steps until its coins are out (the death flash comes first).
    int KillAndSpawn() {
        // Damage of 100000 kills in one blow. The loop then ends when coins appear, when the unit
        // is gone because it had none to drop, or after 30 frames. A result of 0 therefore covers
        // a unit without coins.
        Step(*rt);
        unit()->ApplyDamage(100000);
        for (int i = 0; i < 30 && Coins().empty() && Unit(*rt, "u"); ++i) Step(*rt);
        return static_cast<int>(Coins().size());
    }
};

// Hud() names the canvas and the container on the CoinBar, and the unit must end up with those
// same objects, compared here by pointer.
TEST(EnemyCoins, AUnitMadeFromATemplateTakesTheCoinBarsTargets) {
    Battle b;
    EnemyBehaviour* u = b.unit();
    EXPECT_EQ(u->coinBar.get(), b.bar->GetComponent<game::CoinBar>());
    EXPECT_EQ(u->coinCanvas.get(), b.rt->activeScene()->FindObject("hud")->GetComponent<Canvas>());
    EXPECT_EQ(u->coinFlyContainer.get(), b.fly->GetComponent<RectTransform>());
    EXPECT_EQ(u->coinBarRect.get(), b.bar->GetComponent<RectTransform>());
}

TEST(EnemyCoins, CoinsPopFromTheUnitFlyToTheBarAddGoldOneByOneAndTheUnitGoesWhenTheLastArrives) {
    Battle b;
    // Taken before the kill, while the unit is certain to exist. It is in the same screen
    // coordinates as the coins on the overlay canvas.
    Vec2 unitOnScreen = MainCamera(*b.rt->activeScene())->WorldToScreenPoint(Root(*b.rt, "u")->position());
    int n = b.KillAndSpawn();
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 4);
    EXPECT_EQ(b.unit()->RemainingCoins(), n);
    for (GameObject* c : b.Coins()) {
        auto* image = c->GetComponent<Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->raycastTarget) << "coins never catch taps";
        EXPECT_EQ(image->sprite->image, "ui/coin");
        EXPECT_EQ(c->GetComponent<RectTransform>()->sizeDelta(), Vec2(36, 36));
        // Popped at most the scatter radius and the lift away from the unit's place on the screen.
        Vec2 at = c->position().xy();
        // 56 + 32 is the farthest a coin may pop, and 1 more allows for rounding, so the limit is
        // 89.
        EXPECT_LT(Vec2::Distance(at, unitOnScreen), 56.f + 32.f + 1.f);
    }

    Vec2 barOnScreen = b.bar->position().xy();
    // The Ref turns null once its coin is destroyed, and the position next to it then keeps the
    // last place seen. That place is what the distance to the bar is measured from after the loop.
    std::vector<std::pair<Ref<GameObject>, Vec2>> lastSeen;
    for (GameObject* c : b.Coins()) lastSeen.push_back({c, c->position().xy()});
    int frames = 0;
    // Ends with the unit's removal, or after 200 frames if that never comes. The time limit
    // checked at the end is 0.9 x 60 + 2 = 56 frames, against 105 for the timeout.
    while (Unit(*b.rt, "u") && frames < 200) {
        int goldBefore = b.Gold();
        int flyingBefore = static_cast<int>(b.Coins().size());
        Step(*b.rt);
        ++frames;
        for (auto& [coin, at] : lastSeen)
            if (GameObject* c = coin.get()) at = c->position().xy();
        // The coins all come out together before this loop, so a fall in their number can only
        // mean landings. If two land in one frame, the gold must rise by 2 in that frame.
        int landedNow = flyingBefore - static_cast<int>(b.Coins().size());
        EXPECT_EQ(b.Gold() - goldBefore, landedNow) << "the gold rises with each coin that lands, frame " << frames;
        if (landedNow > 0) EXPECT_EQ(b.CountShown(), std::to_string(b.Gold())) << "the HUD shows it, frame " << frames;
    }
    EXPECT_TRUE(b.Coins().empty());
    for (auto& [coin, at] : lastSeen)
        EXPECT_LT(Vec2::Distance(at, barOnScreen), 5.f) << "each coin was a frame away from the bar when it landed";
    EXPECT_EQ(b.Gold(), n) << "one gold per coin";
    EXPECT_EQ(b.rt->prefs().PendingCount(), 0) << "saved at once";
    EXPECT_EQ(b.removed, (std::vector<std::string>{"u"}));
    // At most 0.25 s of delay and 0.65 s of flight: gone well before the 1.75 s timeout.
    EXPECT_LE(frames, static_cast<int>(0.9f * 60) + 2);
}

// The allowed set is used both ways: no count may fall outside it, and across the seeds each of
// its members must occur.
struct CountCase {
    const char* name;
    std::string range;
    std::set<int> allowed;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CoinCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CoinCount, ComesFromTheRangeBothEndsIncludedAndAtMostForty) {
    const CountCase& c = GetParam();
    std::set<int> seen;
    // Each seed gets a fresh battle, since a unit can be killed only once. 24 seeds leave ample
    // room for the three counts of the widest case.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        Battle b(Overrides{{"coinDropCountRange", c.range}}, seed);
        int n = b.KillAndSpawn();
        EXPECT_TRUE(c.allowed.count(n)) << "seed " << seed << " dropped " << n;
        seen.insert(n);
        // With no coins to wait for, KillAndSpawn came back because the unit had gone, so the
        // removal must already be recorded.
        if (n == 0) {
            EXPECT_EQ(b.removed.size(), 1u) << "no coins: removed right after the flash";
        }
    }
    EXPECT_EQ(seen, c.allowed) << "every count of the range turns up";
}

// In the capped case even the low end, 50, lies above the limit, so every seed must give 40.
INSTANTIATE_TEST_SUITE_P(EnemyCoins, CoinCount,
                         ::testing::Values(CountCase{"two_to_four", R"({"x": 2, "y": 4})", {2, 3, 4}},
                                           CountCase{"capped", R"({"x": 50, "y": 60})", {40}},
                                           CountCase{"none", R"({"x": 0, "y": 0})", {0}}),
                         testing_support::CaseName());

TEST(EnemyCoins, APauseAfterTheKillRemovesTheUnitOnTheRealTimeoutAndItsFrozenCoinsStillPayLater) {
    Battle b(Overrides{{"coinDeathTimeout", "1.75"}});
    int n = b.KillAndSpawn();
    ASSERT_GT(n, 0);
    // Stopped only after the coins are out, so the flight freezes while the unit's wait, which
    // ignores the time scale, goes on.
    b.rt->time().timeScale = 0;  // an offer board opens
    int frames = 0;
    while (Unit(*b.rt, "u") && frames < 300) {
        Step(*b.rt);
        ++frames;
    }
    // 1.75 s is 105 steps, and two steps of slack are allowed either way.
    EXPECT_NEAR(frames / 60.f, 1.75f, 2 / 60.f) << "the coin wait counts real time";
    EXPECT_EQ(b.removed.size(), 1u);
    EXPECT_EQ(b.Gold(), 0);
    EXPECT_EQ(static_cast<int>(b.Coins().size()), n) << "the coins wait, frozen";

    b.rt->time().timeScale = 1;  // the board closes
    // Delay and flight take at most 0.9 s, or 54 frames, so 60 are enough for the last coin to
    // land.
    Step(*b.rt, 60);
    EXPECT_EQ(b.Gold(), n) << "coins that land after their unit went still pay";
    EXPECT_TRUE(b.Coins().empty());
    // The late landings must not raise the removal event a second time.
    EXPECT_EQ(b.removed.size(), 1u);
}

TEST(EnemyCoins, SlowCoinsDoNotHoldTheUnitPastItsTimeout) {
    // A flight of 3 s outlasts the timeout of 1.75 s, so the unit goes first and no gold has
    // arrived by then.
    Battle b(Overrides{{"coinFlyTime", "3"}});
    ASSERT_GT(b.KillAndSpawn(), 0);
    int frames = 0;
    while (Unit(*b.rt, "u") && frames < 300) {
        Step(*b.rt);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.f, 1.75f, 2 / 60.f);
    EXPECT_EQ(b.Gold(), 0);
    // Together with the 105 or so frames before, this makes about 225, or 3.75 s. The slowest coin
    // needs 0.25 + 3 = 3.25 s.
    Step(*b.rt, 120);
    EXPECT_GT(b.Gold(), 0);
    EXPECT_TRUE(b.Coins().empty());
}

}  // namespace
