// SPDX-License-Identifier: MIT
#pragma once
// The lobby's cups leaderboard: rivals with generated names and cups, kept in the preferences store as one JSON text,
// drifting a little at a fixed interval while the lobby is open, and the player's own row ranked below the 50th.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {
class GameObject;
class Prefs;
}  // namespace engine

namespace game {

/// One row of the leaderboard; the members are written to JSON in this order.
struct LeaderboardItem {
    static void Describe(engine::FieldTable& t);
    int index = 0;  // the row's rank as last shown, 1-based
    std::string name;
    int cups = 0;  // 0 or more
};

/// The stored record: every row of the leaderboard.
struct LeaderboardData {
    static void Describe(engine::FieldTable& t);
    std::vector<LeaderboardItem> items;

    /// Compact JSON with the members in declaration order: {"items":[{"index":1,"name":"Olga","cups":412},...]}.
    std::string ToJson() const;
    /// Reads a stored text; members are taken by name. Empty (with the reason in `why`) when the text is not JSON,
    /// has no "items" array, or holds a row without an integer "index", a string "name" and an integer "cups".
    /// Negative cups read as 0.
    static std::optional<LeaderboardData> FromJson(const std::string& text, std::string* why = nullptr);
};

/// Sits on an object that is active from the lobby's start, not on the ranking page, so the board is loaded or made
/// and drifts at every lobby entry whichever page the player looks at; `content` and `youBoard` lie on that page.
class LeaderboardManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    static constexpr const char* YouKey = "youCups";
    static constexpr const char* PrefLeaderboard = "leaderboard";

    std::vector<LeaderboardItem> lBoardItems;  // the rows; its length, set in the scene, is the number of rows
    engine::Ref<engine::GameObject> content;   // parent of the row widgets; child i shows row i
    engine::Ref<engine::GameObject> youBoard;  // the player's row widget
    float updateInterval = 100;                // scaled seconds between drifts
    std::vector<std::string> namePool = DefaultNamePool();
    int youCups = 0;
    /// Newly drawn rivals hold the player's cups give or take this many (never below 0).
    int rivalSpread = 600;

    static std::vector<std::string> DefaultNamePool();

    void Start() override;

    /// Takes the stored rows when they match the configured row count, otherwise generates and stores new ones;
    /// then reads or draws the player's cups.
    void LoadOrGenerate();
    /// Sorts the rows by cups, highest first (rows on equal cups keep their order), renumbers the shown rows and
    /// fills their widgets.
    void PopulatePlaceholders();
    /// Draws the player's cups below the 50th row's (or the last row's when there are fewer), saves them and fills
    /// the player's row.
    void PopulateYouBoard();
    /// Every `updateInterval` scaled seconds: 1 to 3 random rows gain -20 to +50 cups (never below 0), the board is
    /// stored and shown again.
    engine::Routine PeriodicUpdate();

    /// The player's rank as last shown on `youBoard`.
    int YouRank() const { return _youRank; }

private:
    void SaveBoard();
    std::string RandomName();
    /// Writes rank, name and cups into a row widget's labels; a missing label is skipped.
    static void ShowRow(engine::GameObject& widget, int rank, const std::string& name, int cups);

    int _youRank = 0;
};

}  // namespace game
