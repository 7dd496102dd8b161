// SPDX-License-Identifier: MIT
// The arena road on the battle page: stops with the best stars of each level, the boss chest that opens once the
// arena's boss level is won, the star chest every ten stars (or at once for gems), what chests pay, and a won stop
// replaying its level.
#include <gtest/gtest.h>

#include "Scripts/lobby/ArenaRoad.h"
#include "Scripts/shared/PlayerRewards.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/input/InputQueue.h"
#include "engine/ui/UiSystem.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;
using game::ArenaRoad;
using game::ChestKind;

namespace {

ArenaRoad& Road(Lobby& l) { return *l.rt->activeScene()->FindObjectOfType<ArenaRoad>(); }

/// A chest kind of the road's data, or null.
const ChestKind* KindOf(const ArenaRoad& r, const std::string& name) {
    for (const ChestKind& k : r.chestKinds)
        if (k.name == name) return &k;
    return nullptr;
}

std::string TextAt(Lobby& l, const std::string& id, const std::string& path) {
    return l.Id(id).FindPath(path)->GetComponent<engine::Text>()->text;
}

/// Taps through an opening chest until its board closes; the lines it showed.
std::vector<std::string> TapThrough(Lobby& l) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10 && Road(l).ChestShowing(); ++i) {
        EXPECT_TRUE(l.Tap("chestCanvas/chestBoard"));
        l.Seconds(0.1f);
        const std::string item = l.Id("chestCanvas/chestItem").GetComponent<engine::Text>()->text;
        if (Road(l).ChestShowing() && (lines.empty() || lines.back() != item)) lines.push_back(item);
    }
    EXPECT_FALSE(Road(l).ChestShowing());
    return lines;
}

TEST(ArenaRoad, StopsShowTheArenasLevelsWithTheirBestStars) {
    Lobby l([](engine::Prefs& p) {
        p.SetString("levelStars", "[3,1,0,2]");
        p.SetInt("Arena_Match_Index", 4);
        p.SetInt("NextLevelIndex", 4);
    });
    l.Seconds(0.3f);
    // One stop per match of the arena, each the level the lobby's order plays there (read from the data).
    const std::vector<int>& matches = l.progress().matchesPerArena;
    const std::vector<int>& order = l.progress().levelOrderByGlobalMatch;
    ASSERT_GE(matches.size(), 2u);
    const std::vector<int> first(order.begin(), order.begin() + matches[0]);
    EXPECT_EQ(Road(l).StopLevels(0), first);
    EXPECT_EQ(Road(l).StopLevels(1).front(), order[static_cast<size_t>(matches[0])]);
    EXPECT_EQ(TextAt(l, "arena0", "Road/Stop0/Number"), "1");
    const std::string last = std::to_string(matches[0] - 1);
    EXPECT_EQ(TextAt(l, "arena0", "Road/Stop" + last + "/Number"), std::to_string(first.back() + 1));
    auto lit = [&](int stop) {
        int n = 0;
        for (int s = 0; s < 3; ++s)
            n += l.Id("arena0").FindPath("Road/Stop" + std::to_string(stop) + "/Star" + std::to_string(s))
                     ->GetComponent<engine::Image>()->color.r == 1.f;
        return n;
    };
    EXPECT_EQ(lit(0), 3);
    EXPECT_EQ(lit(1), 1);
    EXPECT_EQ(lit(2), 0);
    EXPECT_EQ(lit(3), 2);
    EXPECT_TRUE(l.Id("arena0").FindPath("Road/Stop4/Current")->activeSelf()) << "the next match is marked";
    EXPECT_TRUE(l.Id("arena0").FindPath("Road/Stop0")->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(l.Id("arena0").FindPath("Road/Stop2")->GetComponent<engine::Button>()->interactable)
        << "a level not won has nothing to replay";
}

// An arena may hold more matches than the board's road is drawn with: every match gets a stop, the boss's last.
TEST(ArenaRoad, AnArenaOfMoreMatchesGetsAStopForEachWithTheBossStopLast) {
    Lobby l;
    engine::GameObject& board = l.Id("arena0");
    const int drawn = ArenaRoad::StopCount(board);
    ASSERT_GE(drawn, 2);
    engine::GameObject* boss = board.FindPath("Road/Stop" + std::to_string(drawn - 1));
    const float left = board.FindPath("Road/Stop0")->GetComponent<engine::RectTransform>()->anchoredPosition().x;
    const float right = boss->GetComponent<engine::RectTransform>()->anchoredPosition().x;

    Road(l).LayOutStops(board, drawn);  // as many as drawn: nothing moves
    EXPECT_EQ(ArenaRoad::StopCount(board), drawn);
    EXPECT_EQ(boss->GetComponent<engine::RectTransform>()->anchoredPosition().x, right);

    Road(l).LayOutStops(board, drawn + 2);
    ASSERT_EQ(ArenaRoad::StopCount(board), drawn + 2);
    EXPECT_EQ(board.FindPath("Road/Stop" + std::to_string(drawn + 1)), boss) << "the boss's stop ends the road";
    float x = left - 1;
    for (int m = 0; m < drawn + 2; ++m) {
        const float at = board.FindPath("Road/Stop" + std::to_string(m))->GetComponent<engine::RectTransform>()->anchoredPosition().x;
        EXPECT_GT(at, x) << "stop " << m << " lies after the one before";
        x = at;
    }
    EXPECT_FLOAT_EQ(x, right) << "the road keeps its length";
}

TEST(ArenaRoad, TheBossChestOpensOnceTheBossLevelIsWonAndPaysOnce) {
    // Every level of arena 0 won but its last, the boss (the arena's size is the data's).
    auto stars = [](int levels, int boss) {
        std::string s = "[";
        for (int i = 0; i + 1 < levels; ++i) s += "1,";
        return s + std::to_string(boss) + "]";
    };
    Lobby l([](engine::Prefs& p) { p.SetInt("gold", 0); });
    const int levels = l.progress().matchesPerArena.at(0);
    l.prefs().SetString("levelStars", stars(levels, 0));
    Road(l).MarkDirty();
    l.Seconds(0.3f);
    EXPECT_FALSE(Road(l).BossChestReady(0)) << "the boss is not beaten yet";
    EXPECT_FALSE(Road(l).OpenBossChest(0));

    l.prefs().SetString("levelStars", stars(levels, 2));
    Road(l).MarkDirty();
    l.Seconds(0.1f);
    EXPECT_TRUE(Road(l).BossChestReady(0));
    EXPECT_TRUE(l.Id("arena0").FindPath("Road/BossChest/Ready")->activeSelf());
    const int level = l.prefs().GetInt("inv_bee_level") + l.prefs().GetInt("wiz_dagger_level") +
                      l.prefs().GetInt("sam_knife_level");
    ASSERT_TRUE(testing_support::Tap(*l.rt, *l.Id("arena0").FindPath("Road/BossChest")));
    l.Seconds(0.1f);
    ASSERT_TRUE(Road(l).ChestShowing());
    // Paid the moment it opens, within the boss chest's ranges of the data (arena 0: no gold per arena yet).
    const ChestKind* boss = KindOf(Road(l), "boss");
    ASSERT_NE(boss, nullptr);
    const int gold = l.Gold(), gems = l.prefs().GetInt("gems", 0);
    EXPECT_GE(gold, boss->goldMin);
    EXPECT_LE(gold, boss->goldMax);
    EXPECT_GE(gems, boss->gemsMin);
    EXPECT_LE(gems, boss->gemsMax);
    EXPECT_EQ(l.prefs().GetInt("inv_bee_level") + l.prefs().GetInt("wiz_dagger_level") +
                  l.prefs().GetInt("sam_knife_level"),
              level + boss->cardLevels);
    EXPECT_EQ(l.prefs().GetString("bossChestsOpened"), "[0]");
    EXPECT_EQ(l.prefs().PendingCount(), 0) << "saved";
    const std::vector<std::string> lines = TapThrough(l);
    ASSERT_EQ(lines.size(), static_cast<size_t>((gold > 0) + (gems > 0) + boss->cardLevels));
    if (gold > 0) {
        EXPECT_EQ(lines[0], "+" + std::to_string(gold) + " gold");
    }
    if (gems > 0) {
        EXPECT_EQ(lines[gold > 0 ? 1 : 0], "+" + std::to_string(gems) + (gems == 1 ? " gem" : " gems"));
    }
    EXPECT_FALSE(Road(l).BossChestReady(0));
    EXPECT_FALSE(Road(l).OpenBossChest(0)) << "once only";
    EXPECT_EQ(l.Gold(), gold);
}

TEST(ArenaRoad, AStarChestEveryTenStarsOrAtOnceForGems) {
    // The numbers are the data's: stars per chest, the gem price of opening one at once, the star chest's gems.
    Lobby l;
    ArenaRoad& r = Road(l);
    const int per = r.starsPerChest, price = r.openNowGemPrice;
    const ChestKind* star = KindOf(r, "star");
    ASSERT_NE(star, nullptr);
    ASSERT_GE(per, 2);
    // Best stars of levels adding up to n (three a level, the rest on the last).
    auto stars = [](int n) {
        std::string s = "[";
        for (; n > 3; n -= 3) s += "3,";
        return s + std::to_string(n) + "]";
    };
    l.prefs().SetString("levelStars", stars(per - 1));
    r.MarkDirty();
    l.Seconds(0.3f);
    EXPECT_EQ(r.StarChestsReady(), 0);
    EXPECT_EQ(r.StarsTowardNextChest(), per - 1);
    EXPECT_EQ(TextAt(l, "arena0", "StarChest/Count"), std::to_string(per - 1) + "/" + std::to_string(per));

    // One star short and no gems: refused.
    EXPECT_FALSE(r.OpenStarChest());
    EXPECT_EQ(l.prefs().GetInt("starChestsOpened", 0), 0);

    // The last star earns it.
    l.prefs().SetString("levelStars", stars(per));
    EXPECT_EQ(r.StarChestsReady(), 1);
    ASSERT_TRUE(r.OpenStarChest());
    EXPECT_EQ(l.prefs().GetInt("starChestsOpened"), 1);
    TapThrough(l);
    EXPECT_EQ(r.StarChestsReady(), 0);
    EXPECT_EQ(r.StarsTowardNextChest(), 0);

    // Gems open the next one at once; the stars then count toward the one after it.
    const int gemsBefore = price + 5;
    l.prefs().SetInt("gems", gemsBefore);
    ASSERT_TRUE(r.OpenStarChest());
    const int gemsAfter = l.prefs().GetInt("gems");
    EXPECT_GE(gemsAfter, gemsBefore - price + star->gemsMin) << "the price paid, the chest's gems won";
    EXPECT_LE(gemsAfter, gemsBefore - price + star->gemsMax);
    EXPECT_EQ(l.prefs().GetInt("starChestsOpened"), 2);
    TapThrough(l);
    l.prefs().SetString("levelStars", stars(2 * per));  // two chests' worth, both opened
    EXPECT_EQ(r.StarChestsReady(), 0);
    l.prefs().SetString("levelStars", stars(3 * per));
    EXPECT_EQ(r.StarChestsReady(), 1);
}

TEST(ArenaRoad, ChestContentsComeFromTheSeededGameStream) {
    auto open = [] {
        Lobby l([](engine::Prefs& p) { p.SetString("levelStars", "[3,3,3,1]"); });
        Road(l).OpenStarChest();
        return std::pair{l.Gold(), l.prefs().GetInt("gems", 0)};
    };
    EXPECT_EQ(open(), open());
}

TEST(ArenaRoad, AWonStopReplaysItsLevel) {
    Lobby l([](engine::Prefs& p) {
        p.SetString("levelStars", "[0,2]");
        p.SetInt("TutorialFinish", 1);
        p.SetInt("NextLevelIndex", 2);
        p.SetInt("Arena_Match_Index", 2);
    });
    l.Seconds(0.3f);
    testing_support::Tap(*l.rt, *l.Id("arena0").FindPath("Road/Stop0"));
    Road(l).ReplayStop(0, 0);
    l.Seconds(0.1f);
    EXPECT_FALSE(l.prefs().HasKey("replayLevel")) << "a stop never won does nothing";
    ASSERT_TRUE(testing_support::Tap(*l.rt, *l.Id("arena0").FindPath("Road/Stop1")));
    l.Seconds(0.1f);
    EXPECT_EQ(l.prefs().GetInt("replayLevel", -1), 1);
    l.Seconds(1.f);
    EXPECT_EQ(l.rt->activeScene()->name(), "Game");
}

}  // namespace

namespace {

/// A finger's swipe across the screen from one logical point to another.
void Swipe(Lobby& l, engine::Vec2 from, engine::Vec2 to) {
    l.rt->input().PushPress(from);
    l.rt->input().PushMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    l.rt->input().PushMove(to);
    l.rt->input().PushRelease(to);
    l.Seconds(0.5f);
}

TEST(ArenaRoad, SwipesAndPagingButtonsBrowseTheArenasReached) {
    Lobby l([](engine::Prefs& p) {
        p.SetInt("Arena_Index", 2);
        p.SetInt("NextLevelIndex", 20);
        p.SetInt("TutorialFinish", 1);
        p.SetInt("SamuraiOpenLevel", 1);
    });
    l.Seconds(0.5f);
    ArenaRoad& r = Road(l);
    ASSERT_EQ(r.ShownArena(), 2);
    EXPECT_FALSE(l.Id("arena2").FindPath("Later")->activeSelf()) << "nothing past the arena reached";

    Swipe(l, {300, 900}, {800, 920});  // to the right: the earlier arena
    EXPECT_EQ(r.ShownArena(), 1);
    Swipe(l, {800, 900}, {300, 900});  // to the left: back
    EXPECT_EQ(r.ShownArena(), 2);
    Swipe(l, {800, 900}, {300, 900});
    EXPECT_EQ(r.ShownArena(), 2) << "no arena past the one reached";
    Swipe(l, {540, 600}, {560, 1200});  // mostly up: no swipe
    EXPECT_EQ(r.ShownArena(), 2);

    // The arrow keys tap the same buttons.
    auto at = l.rt->ui().PageKeyPoint("Left");
    ASSERT_TRUE(at.has_value());
    l.rt->input().PushPress(*at);
    l.rt->input().PushRelease(*at);
    l.Seconds(0.5f);
    EXPECT_EQ(r.ShownArena(), 1);
    l.lobby().ShowBattle();
    l.Seconds(0.5f);
    EXPECT_EQ(r.ShownArena(), 2) << "the battle tab shows the arena reached again";
    EXPECT_EQ(l.rt->activeScene()->name(), "Lobby") << "a swipe over BATTLE did not start a battle";
}

}  // namespace
