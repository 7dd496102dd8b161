// SPDX-License-Identifier: MIT
#include "Scripts/lobby/LeaderboardManager.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Text.h"

namespace game {

namespace {

/// An int member of a stored row, or nothing when it is missing, not an integer or outside the int range.
std::optional<int> IntMember(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    // A number written with a fraction, such as 5.0, is a float to the JSON library and is refused
    // too.
    if (it == row.end() || !it->is_number_integer()) return std::nullopt;
    // The library parses non-negative integers as unsigned, so these are checked first. Read as
    // signed, a value above the 64-bit signed range could turn negative and slip past the upper
    // limit. 2147483648 is refused, 2147483647 is kept.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(v);
    }
    auto v = it->get<int64_t>();
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

engine::Text* LabelAt(engine::GameObject& widget, const char* path) {
    // Null when either the path or the text component is missing; callers test the result before
    // writing.
    engine::GameObject* go = widget.FindPath(path);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void LeaderboardItem::Describe(engine::FieldTable& t) {
    // These names match the keys ToJson writes and FromJson reads, but the two are separate code,
    // so a renamed field must be changed in each.
    t.Add("index", &LeaderboardItem::index);
    t.Add("name", &LeaderboardItem::name);
    t.Add("cups", &LeaderboardItem::cups);
}

void LeaderboardData::Describe(engine::FieldTable& t) { t.Add("items", &LeaderboardData::items); }

std::string LeaderboardData::ToJson() const {
    // The ordered JSON type keeps members in the order they are added, so the same board gives the
    // same text each time.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const auto& item : items) {
        nlohmann::ordered_json row;
        row["index"] = item.index;
        row["name"] = item.name;
        row["cups"] = item.cups;
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json record;
    record["items"] = std::move(rows);
    // Names come from the store or the pool; replace anything that is not valid UTF-8 rather than throw.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// All or nothing: one bad row rejects the whole record, so a caller never gets a partly filled
// board. The reason goes to why when it is given, and rows are numbered from 0 in it.
std::optional<LeaderboardData> LeaderboardData::FromJson(const std::string& text, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<LeaderboardData> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // With exceptions off, bad text gives a discarded value, which the next line tests.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    auto items = j.find("items");
    if (items == j.end() || !items->is_array()) return fail("no \"items\" array");
    LeaderboardData data;
    data.items.reserve(items->size());
    for (size_t i = 0; i < items->size(); ++i) {
        const nlohmann::json& row = (*items)[i];
        std::string where = "row " + std::to_string(i);
        if (!row.is_object()) return fail(where + " is not an object");
        auto index = IntMember(row, "index");
        auto cups = IntMember(row, "cups");
        auto name = row.find("name");
        if (!index) return fail(where + " has no integer \"index\"");
        if (!cups) return fail(where + " has no integer \"cups\"");
        if (name == row.end() || !name->is_string()) return fail(where + " has no string \"name\"");
        // Negative cups are raised to 0. The index is kept as stored, since PopulatePlaceholders
        // numbers the rows again when it has widgets to fill.
        data.items.push_back({*index, name->get<std::string>(), std::max(0, *cups)});
    }
    return data;
}

void LeaderboardManager::Describe(engine::FieldTable& t) {
    t.Add("lBoardItems", &LeaderboardManager::lBoardItems);
    t.Add("content", &LeaderboardManager::content);
    t.Add("youBoard", &LeaderboardManager::youBoard);
    t.Add("updateInterval", &LeaderboardManager::updateInterval).Range(0, 600);
    t.Add("namePool", &LeaderboardManager::namePool);
    t.Add("youCups", &LeaderboardManager::youCups);
    t.Add("rivalSpread", &LeaderboardManager::rivalSpread);
}

std::vector<std::string> LeaderboardManager::DefaultNamePool() {
    return {"Alice",   "Bob",    "Carol",  "Dave",  "Eve",    "Frank",  "Grace", "Heidi",  "Ivan",  "Judy",
            "Mallory", "Niaj",   "Olivia", "Peggy", "Quinn",  "Rupert", "Sybil", "Trent",  "Uma",   "Victor",
            "Wendy",   "Xander", "Yvonne", "Zack",  "Arthur", "Bella",  "Chloe", "Dexter", "Elena", "Felix",
            "Gina",    "Hank",   "Isla",   "Jack",  "Kira",   "Liam",   "Mia",   "Noah",   "Olga",  "Paula"};
}

// The order matters: the rows must be loaded or drawn before they are sorted and shown, and the
// player's rank is counted from them. The routine starts last, so its updates work on a finished
// board.
void LeaderboardManager::Start() {
    LoadOrGenerate();
    PopulatePlaceholders();
    PopulateYouBoard();
    engine::StartRoutine(PeriodicUpdate());
}

// Stores the rows in their present order. The player's cups live under their own key and are not
// part of this record.
void LeaderboardManager::SaveBoard() {
    LeaderboardData data{lBoardItems};
    runtime().prefs().SetString(PrefLeaderboard, data.ToJson());
    runtime().prefs().Save();
}

std::string LeaderboardManager::RandomName() {
    const int pick = runtime().random().Range(0, static_cast<int>(namePool.size()));
    if (namePool.empty()) return "";
    return namePool[static_cast<size_t>(pick)];
}

// The size of lBoardItems as it stands on entry is the size of the board. A stored record must
// match it exactly, or new rivals are drawn in its place.
void LeaderboardManager::LoadOrGenerate() {
    auto& log = runtime().log();
    auto& store = runtime().prefs();
    bool loaded = false;
    if (store.HasKey(PrefLeaderboard)) {
        std::string why;
        // Two separate failures can fill why: an unreadable record, or a readable one with the
        // wrong number of rows.
        auto data = LeaderboardData::FromJson(store.GetString(PrefLeaderboard), &why);
        if (data && data->items.size() != lBoardItems.size())
            why = "it holds " + std::to_string(data->items.size()) + " rows, the board has " +
                  std::to_string(lBoardItems.size());
        if (data && data->items.size() == lBoardItems.size()) {
            // The rows are replaced only after both checks pass, so a discarded record leaves the
            // board's size intact for the generation below.
            lBoardItems = std::move(data->items);
            loaded = true;
            log.Info("Loaded leaderboard from ProgressStore:");
            for (const auto& item : lBoardItems)
                log.Info("  " + std::to_string(item.index) + ": " + item.name + " – " + std::to_string(item.cups) +
                         " cups");
        } else {
            log.Warning("[LeaderboardManager] Stored leaderboard discarded (" + why + ")");
        }
    }
    // The player's cups are earned in battle (a fresh player has none); the rivals are drawn around them.
    if (!store.HasKey(YouKey)) {
        store.SetInt(YouKey, 0);
        store.Save();
    }
    youCups = std::max(0, store.GetInt(YouKey));
    if (!loaded) {
        log.Info("No saved leaderboard—generating fake data:");
        // An empty pool is reported once here, and the rows are still made, with empty names.
        if (namePool.empty()) log.Error("[LeaderboardManager] namePool is empty; rivals get no names");
        auto& rng = runtime().random();
        // A spread of at least 1 keeps the low end below the high end even for a player with 0
        // cups.
        const int spread = std::max(1, rivalSpread);
        // With 10 cups and a spread of 50 the range is 0 to 60: the low end stops at 0 and the
        // high end at the int limit.
        const int low = std::max(0, youCups - spread);
        const int high = engine::SaturatingAdd(youCups, spread);
        for (size_t i = 0; i < lBoardItems.size(); ++i) {
            LeaderboardItem row;
            // A provisional number, because the rows are not sorted yet.
            row.index = static_cast<int>(i) + 1;
            row.name = RandomName();
            row.cups = rng.Range(low, high);
            lBoardItems[i] = std::move(row);
        }
        // Saved at once, so the next visit finds the same rivals instead of drawing new ones.
        SaveBoard();
    }
}

void LeaderboardManager::PopulatePlaceholders() {
    // Most cups first. The stable sort keeps rivals with equal cups in their present order, so
    // they do not swap places at each refresh. It runs even without a content object.
    std::stable_sort(lBoardItems.begin(), lBoardItems.end(),
                     [](const LeaderboardItem& a, const LeaderboardItem& b) { return a.cups > b.cups; });
    engine::GameObject* parent = content.get();
    if (!parent) return;
    // Rows beyond the widgets are not shown, and widgets beyond the rows are left untouched.
    const size_t shown = std::min(lBoardItems.size(), parent->childCount());
    // The player's earned cups can pass the rivals shown: a rival the player is ahead of is shown one place lower,
    // so no two rows show the same rank (a rival with as many cups stays ahead, as in the player's own rank).
    const int you = std::max(0, runtime().prefs().GetInt(YouKey, 0));
    for (size_t i = 0; i < shown; ++i) {
        LeaderboardItem& row = lBoardItems[i];
        // The index is the rival's place among rivals only. The shown rank can be one higher: with
        // the player at 50 and rivals at 80, 50 and 20, the rows show 1, 2 and 4, leaving 3 for
        // the player.
        row.index = static_cast<int>(i) + 1;
        const int rank = row.index + (you > row.cups ? 1 : 0);
        if (engine::GameObject* widget = parent->GetChild(i)) ShowRow(*widget, rank, row.name, row.cups);
    }
}

void LeaderboardManager::PopulateYouBoard() {
    // The player's own cups, as the battles left them: winning climbs the board.
    youCups = std::max(0, runtime().prefs().GetInt(YouKey, 0));
    // A rival with as many cups as the player stays ahead: the player must pass them.
    const int rank = 1 + static_cast<int>(std::count_if(lBoardItems.begin(), lBoardItems.end(),
                                                        [this](const LeaderboardItem& r) { return r.cups >= youCups; }));
    // The count above covers all the rivals, including those with no widget, and does not depend
    // on the sort.
    runtime().log().Info("You have " + std::to_string(youCups) + " cups, rank " + std::to_string(rank));
    _youRank = rank;
    if (engine::GameObject* widget = youBoard.get()) ShowRow(*widget, rank, "You", youCups);
}

// Runs without end, waiting first, so the board drawn by Start stands for one full interval. The
// interval is read again on each pass, so a changed value applies from the next wait.
engine::Routine LeaderboardManager::PeriodicUpdate() {
    for (;;) {
        co_await engine::WaitSeconds(updateInterval);
        auto& rng = runtime().random();
        auto& log = runtime().log();
        const int n = rng.Range(1, 4);
        log.Info("Applying " + std::to_string(n) + " random leaderboard updates:");
        // The same rival can be picked more than once in a pass, and an empty board skips the loop
        // before a row is picked.
        for (int k = 0; k < n && !lBoardItems.empty(); ++k) {
            LeaderboardItem& row = lBoardItems[static_cast<size_t>(rng.Range(0, static_cast<int>(lBoardItems.size())))];
            const int old = row.cups;
            // The range leans upward, so rivals tend to gain cups over time and the player has to
            // keep winning to hold a rank.
            const int delta = rng.Range(-20, 51);
            // The sum is made in 64 bits so that it cannot overflow before the clamp. A rival with
            // 15 cups and a change of -20 ends at 0.
            row.cups = static_cast<int>(std::clamp<int64_t>(int64_t{old} + delta, 0, INT_MAX));
            // The number logged is the place from before this pass, since sorting waits until the
            // changes are done.
            log.Info("  " + std::to_string(row.index) + ": " + row.name + " cups " + std::to_string(old) + " → " +
                     std::to_string(row.cups));
        }
        // The rows are saved before they are sorted again. That does no harm to the order on the
        // next visit, because Start sorts whatever it loads.
        SaveBoard();
        PopulatePlaceholders();
        // Drawn again with the rivals because their new cups can move the player's rank even when
        // the player's own cups have not changed.
        PopulateYouBoard();
    }
}

// Shared by the rivals' rows and the player's own. Each label is optional, so a widget without one
// simply shows less.
void LeaderboardManager::ShowRow(engine::GameObject& widget, int rank, const std::string& name, int cups) {
    if (auto* t = LabelAt(widget, "Level/Text_Level")) t->text = std::to_string(rank);
    if (auto* t = LabelAt(widget, "Text_Name")) t->text = name;
    engine::Text* cupsLabel = LabelAt(widget, "Text_Name (1)");
    // The second path is tried only when the object at the first is absent. If that object exists
    // but has no text component, the cups are not shown.
    if (!widget.FindPath("Text_Name (1)")) cupsLabel = LabelAt(widget, "Icon_Trophy/Text_Name");
    if (cupsLabel) cupsLabel->text = std::to_string(cups);
}

}  // namespace game
