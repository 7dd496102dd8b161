// SPDX-License-Identifier: MIT
// The preferences store's salvage of a damaged progress.db: every value one connection can still read, with the
// journal folded in and from the main file alone, into the fresh store that replaces it.
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsFile.h"

namespace engine {

using namespace prefs_file;

namespace {

using SalvagedValue = std::variant<int, std::string>;

/// One stored row as the store reads it: exactly one int (clamped to the int range) or one string.
bool RowValue(sqlite3_stmt* stmt, int intCol, SalvagedValue& out) {
    const int intType = sqlite3_column_type(stmt, intCol);
    const int textType = sqlite3_column_type(stmt, intCol + 1);
    if (intType == SQLITE_INTEGER && textType == SQLITE_NULL) {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, intCol);
        out = static_cast<int>(std::clamp<sqlite3_int64>(v, INT_MIN, INT_MAX));
        return true;
    }
    if (intType == SQLITE_NULL && textType == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, intCol + 1));
        out = std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, intCol + 1)));
        return true;
    }
    return false;
}

/// Reads every row of the prefs table that one connection to a damaged file can still reach: the table in rowid
/// order, stepping over pages that fail, and the keys of the key index (whose values may be lost with the table's
/// pages). Keys seen go to keys, readable rows to rows (a row already there is kept).
void ReadWhatItCan(sqlite3* db, std::map<std::string, SalvagedValue>& rows, std::set<std::string>& keys) {
    sqlite3_stmt* scan = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid, key, int_value, text_value FROM prefs WHERE rowid > ?1 ORDER BY rowid",
                           -1, &scan, nullptr) == SQLITE_OK) {
        sqlite3_int64 after = LLONG_MIN;
        sqlite3_int64 jump = 1;
        int misses = 0;
        while (misses < 64) {
            sqlite3_bind_int64(scan, 1, after);
            int rc;
            while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
                after = sqlite3_column_int64(scan, 0);
                jump = 1;
                if (sqlite3_column_type(scan, 1) == SQLITE_NULL) continue;
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(scan, 1));
                const std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(scan, 1)));
                keys.insert(key);
                SalvagedValue v;
                if (RowValue(scan, 2, v)) rows.try_emplace(key, std::move(v));
            }
            sqlite3_reset(scan);
            if (rc == SQLITE_DONE) break;
            // A page that cannot be read: look further on, each miss twice as far.
            ++misses;
            if (after > LLONG_MAX - jump) break;
            after = after == LLONG_MIN ? 0 : after + jump;
            jump = jump > (LLONG_MAX >> 2) ? jump : jump * 2;
        }
    }
    sqlite3_finalize(scan);
    sqlite3_stmt* index = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM prefs INDEXED BY sqlite_autoindex_prefs_1", -1, &index, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(index) == SQLITE_ROW) {
            if (sqlite3_column_type(index, 0) == SQLITE_NULL) continue;
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(index, 0));
            keys.emplace(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(index, 0)));
        }
    }
    sqlite3_finalize(index);
}

}  // namespace

void Prefs::Salvage(const std::string& damagedPath) {
    _salvaged.clear();
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(damagedPath, ec))) {
        _recovered = _damagedTotal = 0;
        _damageNotice = "Your saved progress was damaged; none of its values could be recovered";
        return;
    }
    // As SQLite would read it (the journal folded in), and the main file alone: a damaged or foreign journal must
    // not hide what the file itself still holds. A reading that passes the integrity check wins over one that does
    // not; between equals, the one with the journal (the later saves).
    struct Reading {
        std::map<std::string, SalvagedValue> rows;
        std::set<std::string> keys;
        bool whole = false;
    };
    std::vector<Reading> readings;
    const bool journalsPlain = OddJournalFile(damagedPath).empty();
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (!journalsPlain && std::strcmp(query, "mode=ro") == 0) continue;
        sqlite3* db = nullptr;
        const std::string uri = FileUri(damagedPath, query);
        Reading r;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            {
                Statement check(db, "PRAGMA quick_check");
                r.whole = check.Ok() && check.Next() && check.Text(0) == "ok" && !check.Next() && check.rc == SQLITE_DONE;
            }
            ReadWhatItCan(db, r.rows, r.keys);
        }
        sqlite3_close_v2(db);
        readings.push_back(std::move(r));
    }
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.whole > b.whole; });
    std::map<std::string, SalvagedValue> rows;
    std::set<std::string> keys;
    for (Reading& r : readings) {
        keys.insert(r.keys.begin(), r.keys.end());
        for (auto& [key, value] : r.rows) rows.try_emplace(key, std::move(value));
    }
    for (const auto& [key, value] : rows) keys.insert(key);
    _damagedTotal = static_cast<int>(std::min<size_t>(keys.size(), INT_MAX));
    _recovered = static_cast<int>(std::min<size_t>(rows.size(), INT_MAX));
    for (auto& [key, value] : rows) _salvaged.emplace(key, std::move(value));
    if (_recovered == 0)
        _damageNotice = "Your saved progress was damaged; none of its values could be recovered";
    else
        _damageNotice = "Your saved progress was damaged; " + std::to_string(_recovered) + " of " +
                        std::to_string(_damagedTotal) + " values were recovered";
}

void Prefs::RestoreSalvaged() {
    for (auto& [key, value] : _salvaged) {
        _values[key] = std::move(value);
        Mark(key);
    }
    _salvaged.clear();
    Save();
}

}  // namespace engine
