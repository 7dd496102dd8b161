// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "Scripts/lobby/LeaderboardManager.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/game/LobbyFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

using namespace game;
using nlohmann::json;

namespace {

/// "Row" and 3 give "Row3".
std::string Named(const char* prefix, size_t i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// The default text "?" stands for a label nobody has written to, so a test can tell a filled row
// from an untouched one by comparing against it.
json Label(const std::string& name, const std::string& text = "?") {
    return {{"name", name}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}, {"text", text}}}}};
}

/// A row widget with the three labels; the player's row finds its cups label inside the trophy icon instead.
json RowWidget(const std::string& name, bool cupsInTrophy = false) {
    // The paths built here are the ones the tests read back: "Level/Text_Level" for the rank,
    // "Text_Name" for the name, and either "Text_Name (1)" or "Icon_Trophy/Text_Name" for the
    // cups. Renaming a node means changing those lookups too.
    json children = {{{"name", "Level"}, {"children", {Label("Text_Level")}}}, Label("Text_Name")};
    if (cupsInTrophy)
        children.push_back({{"name", "Icon_Trophy"}, {"children", {Label("Text_Name")}}});
    else
        children.push_back(Label("Text_Name (1)"));
    return {{"name", name}, {"components", {{{"type", "RectTransform"}}}}, {"children", children}};
}

/// A board of `rows` rows shown by `widgets` row widgets, and the player's row.
std::string BoardScene(int rows, int widgets, float interval = 100) {
    // The ids "content" and "you" are what the manager's "#content" and "#you" references resolve
    // to, so both sides have to change together.
    json content = {{"name", "Content"}, {"id", "content"}, {"children", json::array()}};
    for (int i = 0; i < widgets; ++i) content["children"].push_back(RowWidget(Named("Row", i)));
    json you = RowWidget("You", true);
    you["id"] = "you";
    // The rows are given as empty objects because just their number matters here: it sets the
    // board size that a stored record has to match. The default interval of 100 s lies far beyond
    // the few frames most tests run, so no drift disturbs their numbers.
    json manager = {{"type", "LeaderboardManager"},
                    {"lBoardItems", json(rows, json::object())},
                    {"content", "#content"},
                    {"youBoard", "#you"},
                    {"updateInterval", interval}};
    json board = {{"name", "Board"}, {"components", {manager}}, {"children", {content, you}}};
    return json{{"objects", {board}}}.dump();
}

// Owns a runtime with the fixture scene loaded and its first frame already run, so a test body
// sees the board as the manager left it after starting. The accessors look objects up afresh on
// each call and dereference the result, so the names passed in must exist in the scene.
struct Board {
    std::unique_ptr<engine::Runtime> rt;
    // The order of the steps matters: the scene is loaded, then the store is seeded, then one
    // frame runs. Seeding after that frame would be too late, because the manager has by then read
    // the store and written its own board to it.
    explicit Board(int rows, int widgets, float interval = 100, uint64_t seed = 7,
                   const std::function<void(engine::Prefs&)>& seedStore = nullptr) {
        // A fixed seed makes the random draws repeat from run to run, so a failure can be
        // reproduced.
        rt = testing_support::MakeRuntime(seed);
        testing_support::LoadFixtureScene(*rt, BoardScene(rows, widgets, interval), "Lobby");
        if (seedStore) seedStore(prefs());
        testing_support::Step(*rt);  // Start
    }
    engine::Prefs& prefs() { return rt->prefs(); }
    LeaderboardManager& manager() { return *rt->activeScene()->FindObjectOfType<LeaderboardManager>(); }
    engine::GameObject& object(const std::string& name) { return *rt->activeScene()->FindObject(name); }
    // The path is relative to the widget, which is how rows that share the same child names are
    // told apart.
    std::string label(const std::string& widget, const std::string& path) {
        return object(widget).FindPath(path)->GetComponent<engine::Text>()->text;
    }
    // Parses what is in the store now, not what the manager holds in memory. A record that cannot
    // be read marks the test as failed but still returns an empty board, so the caller's later
    // checks run without touching a missing value.
    LeaderboardData stored() {
        auto data = LeaderboardData::FromJson(prefs().GetString(LeaderboardManager::PrefLeaderboard));
        EXPECT_TRUE(data.has_value());
        return data.value_or(LeaderboardData{});
    }
};

std::string StoredText(const std::vector<LeaderboardItem>& rows) { return LeaderboardData{rows}.ToJson(); }

// Numbers the rows in the order given without sorting them: {10, 300, 20} gives 1/R0/10, 2/R1/300
// and 3/R2/20. Indexes count from 1 and names from 0.
std::vector<LeaderboardItem> Rows(std::initializer_list<int> cups) {
    std::vector<LeaderboardItem> rows;
    // Both uses of size() see the length before the push, so the first row gets index 1 and name
    // R0.
    for (int c : cups) rows.push_back({static_cast<int>(rows.size()) + 1, Named("R", rows.size()), c});
    return rows;
}

// Equal neighbours pass, since ties are legal on a board. Starting at 1 compares each row with the
// one before it and lets an empty or one-row board through.
void ExpectHighestFirst(const std::vector<LeaderboardItem>& rows) {
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].cups, rows[i].cups) << "at " << i;
}

}  // namespace

TEST(LeaderboardRecord, WritesCompactJsonInFieldOrderAndReadsItBack) {
    LeaderboardData data{{{1, "Olga", 412}, {2, "Bob", 37}}};
    // The whole text is compared, so a change in field order or added whitespace fails here even
    // though it would still parse.
    EXPECT_EQ(data.ToJson(), R"({"items":[{"index":1,"name":"Olga","cups":412},{"index":2,"name":"Bob","cups":37}]})");
    // Members are taken by name, whatever their order; names keep quotes and non-ASCII letters.
    auto read = LeaderboardData::FromJson(R"({"items":[{"cups":5,"name":"Zo\"ë","index":3}]})");
    // These are assertions that end the test, because the lines below dereference the result and
    // index its first row.
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items.size(), 1u);
    EXPECT_EQ(read->items[0].index, 3);
    EXPECT_EQ(read->items[0].name, "Zo\"ë");
    EXPECT_EQ(read->items[0].cups, 5);
    // A second trip through text checks that the writer escapes the quote in the name; an
    // unescaped one would end the string early and the parse would fail.
    auto again = LeaderboardData::FromJson(read->ToJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->items[0].name, "Zo\"ë");
    // An empty board is still a record.
    EXPECT_EQ(LeaderboardData{}.ToJson(), R"({"items":[]})");
}

// The cases go from text that is not JSON, through a wrong root or a wrong "items", to single bad
// fields: cups missing, a numeric name, a fractional count, and 99999999999, which is above the
// 32-bit limit of 2147483647. The last text merely lacks its closing brace.
TEST(LeaderboardRecord, UnreadableTextsAreRefused) {
    for (const char* text :
         {"", "not json", "[]", "{}", R"({"items":5})", R"({"items":[3]})", R"({"items":[{"index":1,"name":"A"}]})",
          R"({"items":[{"index":1,"name":7,"cups":1}]})", R"({"items":[{"index":1,"name":"A","cups":1.5}]})",
          R"({"items":[{"index":1,"name":"A","cups":99999999999}]})",
          R"({"items":[{"index":1,"name":"A","cups":1}])"}) {
        // Declared inside the loop so that a reason left by one text cannot satisfy the check for
        // the next.
        std::string why;
        EXPECT_FALSE(LeaderboardData::FromJson(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    // A negative cup count (hand-edited store) reads as 0 cups.
    auto read = LeaderboardData::FromJson(R"({"items":[{"index":1,"name":"A","cups":-40}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items[0].cups, 0);
}

TEST(Leaderboard, FreshInstallStartsThePlayerAtNoCupsAmongRivalsDrawnAroundThem) {
    // There are as many widgets as rows, so the labels of all 100 rows can be compared with the
    // data.
    Board b(100, 100);
    const auto& rows = b.manager().lBoardItems;
    ASSERT_EQ(rows.size(), 100u);
    ExpectHighestFirst(rows);
    const auto pool = LeaderboardManager::DefaultNamePool();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].index, static_cast<int>(i) + 1);
        EXPECT_GE(rows[i].cups, 0);
        EXPECT_LT(rows[i].cups, 600) << "within the spread of the player's 0";
        EXPECT_NE(std::find(pool.begin(), pool.end(), rows[i].name), pool.end());
        EXPECT_EQ(b.label(Named("Row", i), "Level/Text_Level"), std::to_string(i + 1));
        EXPECT_EQ(b.label(Named("Row", i), "Text_Name"), rows[i].name);
        EXPECT_EQ(b.label(Named("Row", i), "Text_Name (1)"), std::to_string(rows[i].cups));
    }
    EXPECT_EQ(b.stored().items.size(), 100u);
    EXPECT_EQ(b.prefs().PendingCount(), 0);  // everything written was saved

    EXPECT_EQ(b.manager().youCups, 0);
    // The fallback of -1 separates a stored 0 from a key that was never written; a fallback of 0
    // would pass in both cases.
    EXPECT_EQ(b.prefs().GetInt(LeaderboardManager::YouKey, -1), 0) << "written at once";
    EXPECT_EQ(b.manager().YouRank(), 101) << "behind every rival, those at 0 cups too";
    EXPECT_EQ(b.label("You", "Text_Name"), "You");
    EXPECT_EQ(b.label("You", "Icon_Trophy/Text_Name"), "0");
    EXPECT_EQ(b.label("You", "Level/Text_Level"), "101");
    EXPECT_TRUE(b.rt->log().Contains(engine::LogLevel::Info, "No saved leaderboard—generating fake data:"));
}

// The spread is 600 to either side of the player's cups, so 2000 gives rivals from 1400 up to
// 2599. Three widgets are enough because the checks read the rows and not the labels.
TEST(Leaderboard, NewRivalsAreDrawnAroundThePlayersEarnedCups) {
    Board b(100, 3, 100, 7, [](engine::Prefs& p) { p.SetInt("youCups", 2000); });
    for (const auto& row : b.manager().lBoardItems) {
        EXPECT_GE(row.cups, 1400);
        EXPECT_LT(row.cups, 2600);
    }
    EXPECT_EQ(b.manager().youCups, 2000) << "earned cups are kept, never redrawn";
    EXPECT_EQ(b.prefs().GetInt("youCups"), 2000);
}

TEST(Leaderboard, StoredBoardOfTheRightSizeIsLoaded) {
    // Stored out of order on purpose: sorting turns 10, 300, 20 into 300, 20, 10, which is R1, R2,
    // R0.
    const auto rows = Rows({10, 300, 20});
    Board b(3, 3, 100, 7, [&](engine::Prefs& p) {
        p.SetString("leaderboard", StoredText(rows));
        p.SetInt("youCups", 4);
    });
    auto& log = b.rt->log();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Loaded leaderboard from ProgressStore:"));
    // R1 is logged with its stored index 2, although it is first once the rows are sorted.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "  2: R1 – 300 cups"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "generating"));
    const auto& shown = b.manager().lBoardItems;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "R1");
    EXPECT_EQ(shown[1].name, "R2");
    EXPECT_EQ(shown[2].name, "R0");
    EXPECT_EQ(b.label("Row0", "Text_Name (1)"), "300");
    // Fewer than 50 rows: the pivot is the last row (10 cups), so the player is drawn below 10.
    EXPECT_LT(b.manager().youCups, 10);
    // Any count below 10 is behind all three rivals, so the rank is 3 + 1 = 4.
    EXPECT_EQ(b.manager().YouRank(), 4);
}

TEST(Leaderboard, UnusableStoredTextIsReplacedByANewBoard) {
    // This record is well formed and is refused purely for its size: five rows for a board of
    // four.
    const std::string fiveRows = StoredText(Rows({1, 2, 3, 4, 5}));
    for (const std::string& text :
         {std::string("{\"items\":[{\"index\":1,"), std::string("garbage"), std::string("{\"rows\":[]}"), fiveRows}) {
        Board b(4, 4, 100, 7, [&](engine::Prefs& p) { p.SetString("leaderboard", text); });
        auto& log = b.rt->log();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[LeaderboardManager] Stored leaderboard discarded"))
            << text;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "No saved leaderboard—generating fake data:")) << text;
        EXPECT_EQ(b.manager().lBoardItems.size(), 4u);
        EXPECT_EQ(b.stored().items.size(), 4u) << text;
        // Anything other than the fixture's "?" shows that the last row's label was filled from
        // the new board.
        EXPECT_NE(b.label("Row3", "Text_Name"), "?");
    }
}

TEST(Leaderboard, EqualCupsKeepTheirOrderWhenSorted) {
    // 60 rows on four cup values: long enough that an unstable sort would mix up the tied rows.
    Board b(60, 60);
    auto& m = b.manager();
    // The formula cycles through 0, 30, 20, 10 for i = 0, 1, 2, 3 and then repeats, so each value
    // is shared by 15 rows scattered over the list. The number in the name records where a row
    // stood before the sort.
    for (int i = 0; i < 60; ++i) m.lBoardItems[i] = {i + 1, Named("R", i), (i * 7) % 4 * 10};
    m.PopulatePlaceholders();
    for (size_t i = 1; i < m.lBoardItems.size(); ++i) {
        const auto& a = m.lBoardItems[i - 1];
        const auto& r = m.lBoardItems[i];
        ASSERT_GE(a.cups, r.cups);
        if (a.cups == r.cups) {
            // The numbers are compared without the leading "R", because as text "R10" would come
            // before "R9".
            EXPECT_LT(std::stoi(a.name.substr(1)), std::stoi(r.name.substr(1))) << "at " << i;
        }
        EXPECT_EQ(r.index, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(b.label("Row0", "Text_Name"), m.lBoardItems[0].name);
}

// The rank is one more than the number of rivals with at least the player's cups. With rivals at
// 300, 200 and 100, a player at 250 is second, and the rows behind move down to show 1, 3, 4. At
// exactly 200 the tied rival stays ahead, so the player is third and the rows show 1, 2, 4.
TEST(Leaderboard, ThePlayerRanksByTheirOwnCupsAndClimbsAsTheyWin) {
    struct Case {
        const char* what;
        std::vector<int> cups;  // the rivals
        int you;
        int expectRank;
        std::vector<std::string> rowRanks;  // the rank labels of the rows shown: the player's place is skipped
    };
    const Case cases[] = {
        {"below everyone", {300, 200, 100}, 50, 4, {"1", "2", "3"}},
        {"between two rivals", {300, 200, 100}, 250, 2, {"1", "3", "4"}},
        {"a tie keeps the rival ahead", {300, 200, 100}, 200, 3, {"1", "2", "4"}},
        {"above everyone", {300, 200, 100}, 301, 1, {"2", "3", "4"}},
        {"no rows at all", {}, 10, 1, {}},
    };
    for (const Case& c : cases) {
        // The board size follows the case, so the last case starts a manager with no rows at all
        // while three widgets still exist.
        Board b(static_cast<int>(c.cups.size()), 3);
        auto& m = b.manager();
        // The rivals drawn at start are overwritten with the case's cups, which are listed highest
        // first so that sorting leaves row i at place i.
        for (size_t i = 0; i < c.cups.size(); ++i) m.lBoardItems[i].cups = c.cups[i];
        // The score is put in the store rather than in the manager's field; the check on youCups
        // below shows that the refresh picks it up from there.
        b.prefs().SetInt("youCups", c.you);
        m.PopulatePlaceholders();
        m.PopulateYouBoard();
        EXPECT_EQ(m.youCups, c.you) << c.what;
        EXPECT_EQ(m.YouRank(), c.expectRank) << c.what;
        EXPECT_EQ(b.label("You", "Level/Text_Level"), std::to_string(c.expectRank)) << c.what;
        EXPECT_EQ(b.label("You", "Icon_Trophy/Text_Name"), std::to_string(c.you)) << c.what;
        for (size_t i = 0; i < c.rowRanks.size(); ++i)
            EXPECT_EQ(b.label(Named("Row", i), "Level/Text_Level"), c.rowRanks[i]) << c.what << ", row " << i;
        // The stored index keeps counting 1, 2, 3 without a gap; the player's place is skipped in
        // the displayed labels alone.
        for (size_t i = 0; i < c.cups.size(); ++i) EXPECT_EQ(m.lBoardItems[i].index, static_cast<int>(i) + 1);
    }
}

// The board holds 8 rows for 3 widgets, so the first three after sorting are shown and the other
// five live in the data and the store.
TEST(Leaderboard, RowsBeyondTheWidgetsAreStoredButNotShown) {
    Board b(8, 3);
    const auto& rows = b.manager().lBoardItems;
    ASSERT_EQ(rows.size(), 8u);
    ExpectHighestFirst(rows);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.label(Named("Row", i), "Text_Name"), rows[i].name);
    EXPECT_EQ(b.stored().items.size(), 8u);
}

TEST(Leaderboard, RowsDriftAtTheIntervalWithoutGoingBelowZero) {
    // Every row starts at 5 cups, so most downward drifts hit the floor.
    Board b(10, 10, 2.0f, 3, [](engine::Prefs& p) {
        std::vector<LeaderboardItem> rows;
        // Ten rows keep the names to a single digit, N0 to N9, which is what the pattern for the
        // logged changes expects.
        for (int i = 0; i < 10; ++i) rows.push_back({i + 1, Named("N", i), 5});
        p.SetString("leaderboard", StoredText(rows));
    });
    auto& log = b.rt->log();
    const std::string before = b.prefs().GetString("leaderboard");
    // With the frame already run by the constructor this makes 111 frames, or 1.85 s at 60 frames
    // a second.
    testing_support::Step(*b.rt, 110);  // 1.85 s: not yet
    EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "random leaderboard updates"));
    EXPECT_EQ(b.prefs().GetString("leaderboard"), before);
    // The total is now 131 frames, about 2.18 s, so the first drift has happened and the second is
    // still well ahead.
    testing_support::Step(*b.rt, 20);  // past 2 s
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "random leaderboard updates"));

    // This adds 3600 frames, or 60 s, which is 30 intervals of 2 s. Together with the first drift
    // that makes the 31 counted below.
    testing_support::Step(*b.rt, 60 * 2 * 30);  // thirty more drifts
    const std::regex applying("Applying ([0-9]+) random leaderboard updates:");
    // The cup groups accept digits without a sign, so a change to a negative count would not match
    // and the totals at the end would disagree.
    const std::regex change("  ([0-9]+): (N[0-9]) cups ([0-9]+) → ([0-9]+)");
    int drifts = 0, changes = 0, expected = 0, floored = 0;
    std::smatch m;
    for (const auto& e : log.Captured()) {
        if (std::regex_match(e.text, m, applying)) {
            ++drifts;
            const int n = std::stoi(m[1]);
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 3);
            // Each drift announces how many changes it makes; adding these up lets the number of
            // change lines be checked against the announcements.
            expected += n;
        } else if (std::regex_match(e.text, m, change)) {
            ++changes;
            const int oldCups = std::stoi(m[3]), newCups = std::stoi(m[4]);
            // A change lies between -20 and +50, with the result held at 0: from 5 cups the
            // allowed range is 0 to 55, not -15 to 55.
            EXPECT_GE(newCups, std::max(0, oldCups - 20)) << e.text;
            EXPECT_LE(newCups, oldCups + 50) << e.text;
            if (newCups == 0 && oldCups < 20) ++floored;
        }
    }
    EXPECT_EQ(drifts, 31);
    EXPECT_EQ(changes, expected);
    // Guards the test itself: without at least one row ending at 0 the floor would not have been
    // exercised.
    EXPECT_GT(floored, 0);
    // After every drift the board is stored, re-sorted and shown, and the player redrawn below the pivot.
    const auto& rows = b.manager().lBoardItems;
    ExpectHighestFirst(rows);
    // The record is written before the re-sort, so compare the rows by name.
    std::map<std::string, int> shownCups, storedCups;
    // Keying by name makes the comparison independent of row order. The size check further down
    // also proves that the ten names stayed distinct, since a duplicate would collapse into one
    // entry.
    for (const auto& r : rows) shownCups[r.name] = r.cups;
    for (const auto& r : b.stored().items) storedCups[r.name] = r.cups;
    EXPECT_EQ(storedCups, shownCups);
    EXPECT_EQ(shownCups.size(), 10u);
    EXPECT_EQ(b.label("Row0", "Text_Name (1)"), std::to_string(rows[0].cups));
    EXPECT_EQ(b.prefs().GetInt("youCups", -1), b.manager().youCups);
    EXPECT_EQ(b.prefs().PendingCount(), 0);
}

TEST(LeaderboardTemplate, TheRankingBoardFillsThePageAndEveryRowShowsItsRival) {
    auto rt = testing_support::MakeGameRuntime(5);
    // The references reach into the template's instance through its id, "#board", followed by a
    // child path. The update interval is left at the component's default.
    json manager = {{"type", "LeaderboardManager"},
                    {"lBoardItems", json(100, json::object())},
                    {"content", "#board/content"},
                    {"youBoard", "#board/youBoard"}};
    // The page's anchors run from 0 to 1 with no extra size, so it stretches over the 1080 by 1920
    // canvas; the board placed inside it is then expected to have that same size.
    json scene = json::parse(R"({"objects": [{"name": "Canvas", "components": [
        {"type": "RectTransform", "sizeDelta": [1080, 1920]}, {"type": "Canvas"}],
        "children": [{"name": "Page", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
            "children": [{"template": "lobby/ranking_board", "id": "board"}]}]}]})");
    scene["objects"].push_back({{"name", "Leaderboard"}, {"components", {manager}}});
    testing_support::LoadFixtureScene(*rt, scene.dump(), "Lobby");
    testing_support::Step(*rt);
    auto* m = rt->activeScene()->FindObjectOfType<LeaderboardManager>();
    ASSERT_TRUE(m);
    auto* rect = rt->activeScene()->FindObject("RankingBoard")->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rect().size(), (engine::Vec2{1080, 1920}));

    auto* content = m->content.get();
    auto* you = m->youBoard.get();
    ASSERT_TRUE(content && you);
    ASSERT_EQ(m->lBoardItems.size(), 100u);
    ASSERT_EQ(content->childCount(), 100u);
    // A label that is absent comes back as "<missing>", so a changed template shows up as a
    // readable mismatch instead of a null dereference.
    auto text = [](engine::GameObject& w, const char* path) {
        engine::GameObject* go = w.FindPath(path);
        return go && go->GetComponent<engine::Text>() ? go->GetComponent<engine::Text>()->text
                                                      : std::string("<missing>");
    };
    for (size_t i = 0; i < 100; ++i) {
        auto& w = *content->GetChild(i);
        // A row's label equals its place in the list only while the player ranks behind it, so
        // this also checks that the player is below all 100 rivals.
        EXPECT_EQ(text(w, "Level/Text_Level"), std::to_string(i + 1));
        EXPECT_EQ(text(w, "Text_Name"), m->lBoardItems[i].name);
        EXPECT_EQ(text(w, "Text_Name (1)"), std::to_string(m->lBoardItems[i].cups));
    }
    EXPECT_EQ(text(*you, "Text_Name"), "You");
    // In the real template the player's cups sit under "Text_Name (1)", as in an ordinary row,
    // whereas the hand-made fixture puts them inside the trophy icon.
    EXPECT_EQ(text(*you, "Text_Name (1)"), std::to_string(m->youCups));
    EXPECT_GE(std::stoi(text(*you, "Level/Text_Level")), 51);
    EXPECT_EQ(rt->log().Count(engine::LogLevel::Error), 0);

    // The list scrolls under a drag; the player's row stays pinned where it was.
    const auto youBefore = testing_support::ScreenRectOf(*rt, *you);
    const float listBefore = content->GetComponent<engine::RectTransform>()->anchoredPosition().y;
    // The pointer travels 400 units, but the check below asks for just over 300 of scrolling,
    // which leaves room for movement that does not reach the list.
    testing_support::Drag(*rt, {540, 900}, {540, 1300});
    EXPECT_GT(content->GetComponent<engine::RectTransform>()->anchoredPosition().y, listBefore + 300);
    const auto youAfter = testing_support::ScreenRectOf(*rt, *you);
    EXPECT_EQ(youAfter.y, youBefore.y);
    EXPECT_EQ(youAfter.h, youBefore.h);
}

// The lobby's leaderboard runs from every lobby entry, whichever page the player looks at.
TEST(LobbyLeaderboard, AFreshLobbyStoresTheBoardAndThePlayersCupsInItsFirstFrame) {
    lobby_test::Lobby l;
    // Establishes that the ranking page is closed, so what follows shows the manager working
    // without its page being open.
    EXPECT_FALSE(l.Id("rankingBoard").activeSelf());
    auto* manager = l.rt->activeScene()->FindObjectOfType<LeaderboardManager>();
    ASSERT_NE(manager, nullptr);
    auto& m = *manager;
    ASSERT_TRUE(l.prefs().HasKey(LeaderboardManager::PrefLeaderboard));
    auto stored = LeaderboardData::FromJson(l.prefs().GetString(LeaderboardManager::PrefLeaderboard));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->items.size(), m.lBoardItems.size());
    EXPECT_EQ(stored->items.size(), 100u);
    EXPECT_EQ(l.prefs().GetInt(LeaderboardManager::YouKey, -1), m.youCups);
    EXPECT_EQ(l.prefs().PendingCount(), 0);  // both saved
    // The rows are filled while the page is still closed, so it opens on a full board.
    EXPECT_GE(m.YouRank(), 51);
    auto* top = m.content.get()->GetChild(0)->FindPath("Text_Name")->GetComponent<engine::Text>();
    EXPECT_EQ(top->text, m.lBoardItems[0].name);
}

TEST(LobbyLeaderboard, RivalsDriftWhileThePlayerStaysOnTheBattlePage) {
    lobby_test::Lobby l;
    auto* manager = l.rt->activeScene()->FindObjectOfType<LeaderboardManager>();
    ASSERT_NE(manager, nullptr);
    auto& m = *manager;
    const std::string before = l.prefs().GetString(LeaderboardManager::PrefLeaderboard);
    // The wait is taken from the manager's own interval plus a second of margin, so the test keeps
    // working if the default changes.
    l.Seconds(m.updateInterval + 1);
    // The battle page must still be the one on display, otherwise the drift could be put down to
    // the ranking page having been opened.
    EXPECT_TRUE(l.Id("arena0").activeInHierarchy());
    EXPECT_NE(l.prefs().GetString(LeaderboardManager::PrefLeaderboard), before);
    EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Info, "random leaderboard updates:"));
}

TEST(LobbyLeaderboard, AStoredBoardThatCannotBeUsedIsReplacedAtLobbyStart) {
    // Three valid rows are refused because the lobby's board has 100, which covers the size rule
    // next to the two texts that cannot be parsed.
    const std::string threeRows = StoredText(Rows({5, 4, 3}));
    for (const std::string& bad : {std::string("garbage{"), std::string("{\"items\":7}"), threeRows}) {
        SCOPED_TRACE(bad);
        lobby_test::Lobby l([&](engine::Prefs& p) { p.SetString(LeaderboardManager::PrefLeaderboard, bad); });
        const std::string now = l.prefs().GetString(LeaderboardManager::PrefLeaderboard);
        // Checks the store and not just memory: the bad text has to be overwritten by the first
        // frame, or it would be met again at the next start.
        EXPECT_NE(now, bad);
        auto stored = LeaderboardData::FromJson(now);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->items.size(), 100u);
        EXPECT_TRUE(l.rt->log().Contains(engine::LogLevel::Warning, "[LeaderboardManager] Stored leaderboard discarded"));
        EXPECT_EQ(l.prefs().PendingCount(), 0);
    }
}
