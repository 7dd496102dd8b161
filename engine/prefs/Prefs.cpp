// SPDX-License-Identifier: MIT
// The preferences store: values in memory, saved to progress.db in one transaction per Save, checkpointed at scene
// changes and at quit. Opening the folder is in PrefsOpen.cpp, reading back a damaged file in PrefsSalvage.cpp.
#include "engine/prefs/Prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

// Reads and writes go through the in-memory map _values, while _dirty remembers which keys differ
// from the file. A setter changes the map first and then marks the key; Save writes the marked
// keys through statements prepared when the file was opened, and Checkpoint later folds the log
// into the main file. A null _db means memory only: Mark, Save and Checkpoint then do nothing,
// while reads and setters work as usual.
Prefs::Prefs(Log& log, const std::string& saveDir, Journal journal) : _log(log), _journal(journal) {
    if (saveDir.empty()) return;
    try {
        OpenFolder(saveDir);
    } catch (const std::exception& e) {
        CloseDb();
        _dirty.clear();
        _unsavedNotice = true;
        _log.Error(std::string("[Prefs] cannot open the saved progress (") + e.what() +
                   "); progress is kept in memory only");
    }
}

Prefs::~Prefs() {
    // The checkpoint needs the open connection and its prepared statement, so it precedes CloseDb.
    // The folder lock goes last, so that another copy cannot enter while the file is still being
    // closed.
    Checkpoint();
    CloseDb();
    if (_lockFd >= 0) ::close(_lockFd);
}

void Prefs::CloseDb() {
    // Statements are finalized before the connection, which sqlite3_close_v2 would otherwise keep
    // alive until the last one is gone. Finalizing null does nothing and every pointer is nulled,
    // so this also works after a half-finished open or a second call.
    for (sqlite3_stmt** s : {&_begin, &_commit, &_rollback, &_upsert, &_checkpoint}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
    const auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    // There is no conversion between types: a key holding the string "7" yields defaultValue, not
    // 7.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

bool Prefs::HasKey(const std::string& key) const { return _values.find(key) != _values.end(); }

std::string Prefs::GetString(const std::string& key, const std::string& def) const {
    const auto it = _values.find(key);
    if (it == _values.end()) return def;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : def;
}

void Prefs::SetInt(const std::string& key, int value) {
    // Only a real change is marked: with 5 stored, setting 5 again returns early and setting 6
    // marks the key. A new key is marked even when its value is 0.
    auto [it, inserted] = _values.try_emplace(key, value);
    if (!inserted) {
        const int* old = std::get_if<int>(&it->second);
        if (old && *old == value) return;
        it->second = value;
    }
    Mark(key);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    auto [it, inserted] = _values.try_emplace(key, value);
    if (!inserted) {
        const std::string* old = std::get_if<std::string>(&it->second);
        if (old && *old == value) return;
        it->second = value;
    }
    Mark(key);
}

std::vector<Prefs::Row> Prefs::Rows() const {
    std::vector<Row> rows;
    rows.reserve(_values.size());
    for (const auto& [key, value] : _values) {
        Row r;
        r.key = key;
        if (const int* i = std::get_if<int>(&value)) r.intValue = *i;
        else {
            r.isText = true;
            r.textValue = std::get<std::string>(value);
        }
        rows.push_back(std::move(r));
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    return rows;
}

void Prefs::Mark(const std::string& key) {
    // A memory-only store has nowhere to save to, so it keeps no pending list.
    if (_db) _dirty.insert(key);
}

bool Prefs::RunStep(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void Prefs::Save() {
    if (_dirty.empty() || !_db) return;
    std::string error;
    auto step = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        // The first message is copied at once, because later calls on the connection, such as the
        // rollback, can replace it.
        if (!ok && error.empty()) error = sqlite3_errmsg(_db);
        sqlite3_reset(stmt);
        return ok;
    };
    // BEGIN IMMEDIATE takes the write lock up front, so a competing writer makes the save fail
    // here, before any row is written.
    bool ok = step(_begin);
    for (auto key = _dirty.begin(); ok && key != _dirty.end(); ++key) {
        const Value& value = _values.at(*key);
        // SQLITE_STATIC makes no copy: SQLite reads the bytes in _dirty and _values directly, so
        // neither may change until the step is done and the bindings are cleared.
        sqlite3_bind_text(_upsert, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            // Exactly one value column is non-null, as the table's CHECK demands; binding both
            // also erases the old value when a key changes type.
            sqlite3_bind_int(_upsert, 2, *i);
            sqlite3_bind_null(_upsert, 3);
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_null(_upsert, 2);
            sqlite3_bind_text(_upsert, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        ok = step(_upsert);
        sqlite3_clear_bindings(_upsert);
    }
    if (ok) ok = step(_commit);
    if (!ok) {
        // Autocommit is back on when BEGIN failed or SQLite already rolled back by itself; a
        // ROLLBACK would then only fail.
        if (!sqlite3_get_autocommit(_db)) RunStep(_rollback);
        ++_failedSaves;
        // One line per run of failures: a full disk must not flood the log with every coin picked up.
        if (!_saveFailing)
            _log.Error("[Prefs] could not save progress to " + _path + " (" + error +
                       "); the changes are kept and saved with the next save");
        _saveFailing = true;
        return;
    }
    _dirty.clear();
    // Runs after _dirty is cleared, so a value set inside the callback stays pending for the next
    // Save.
    if (onSaved) onSaved();
    if (_saveFailing) {
        _log.Info("[Prefs] progress saved again after " + std::to_string(_failedSaves) + " failed saves");
        _saveFailing = false;
        _failedSaves = 0;
    }
}

void Prefs::Checkpoint() {
    if (!_db || _journal == Journal::Rollback) return;
    const int rc = sqlite3_step(_checkpoint);
    // The row is (busy, frames in the log, frames copied); busy 1 means a reader kept it from finishing.
    const bool busy = rc == SQLITE_ROW && sqlite3_column_int(_checkpoint, 0) != 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        _log.Warning("[Prefs] checkpoint of " + _path + " failed (" + sqlite3_errmsg(_db) + ")");
    else if (busy)
        _log.Warning("[Prefs] checkpoint of " + _path + " could not finish (the file is in use)");
    sqlite3_reset(_checkpoint);
}

}  // namespace engine
