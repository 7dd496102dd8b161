// SPDX-License-Identifier: MIT
#pragma once
// The saved-progress store: int and string keys kept in memory and committed to progress.db in the save folder.
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

/// Preferences store. Reads and writes work on memory and are visible at once; Save makes them durable in one SQLite
/// transaction. One copy of the game uses a save folder at a time (a lock on progress.lock in it, which the kernel
/// drops when the process ends, however it ends). A damaged progress.db is set aside and replaced by a fresh one
/// holding every value that could still be read from it; an unusable save folder leaves the store working in
/// memory only. Nothing here throws.
class Prefs {
public:
    /// How SQLite keeps a save whole when the program dies in the middle of it. The table and its keys are the same
    /// either way, so a progress.db copied from one to the other reads the same.
    enum class Journal {
        WriteAhead,  ///< the desktop: a write-ahead log, so a save costs no disk flush; checkpoints fold it in
        Rollback,    ///< the browser: the rollback journal, so progress.db alone always holds every save
    };

    /// Opens (or creates) <saveDir>/progress.db and loads every key; an empty saveDir keeps the store in memory only.
    Prefs(Log& log, const std::string& saveDir, Journal journal = Journal::WriteAhead);
    /// Checkpoints the journal and closes the file; unsaved writes are not saved.
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// The int stored under key, or defaultValue when the key is absent or holds a string.
    int GetInt(const std::string& key, int defaultValue) const;
    /// The int stored under key, or 0 when the key is absent or holds a string.
    int GetInt(const std::string& key) const { return GetInt(key, 0); }
    /// True when the key holds a value of either type.
    bool HasKey(const std::string& key) const;
    /// Stores an int under key (replacing a value of either type), visible at once, durable at the next Save.
    void SetInt(const std::string& key, int value);
    /// The string stored under key, or def when the key is absent or holds an int.
    std::string GetString(const std::string& key, const std::string& def = "") const;
    /// Stores a string under key (replacing a value of either type), visible at once, durable at the next Save.
    void SetString(const std::string& key, const std::string& value);

    /// One stored key and its value (exactly one of the two is meant, as isText says).
    struct Row {
        std::string key;
        bool isText = false;
        int intValue = 0;
        std::string textValue;
    };
    /// Every key with its value, sorted by key (byte order), whatever order they were written in.
    std::vector<Row> Rows() const;

    /// Commits every change since the last successful Save in one transaction; a failure keeps them pending.
    void Save();
    /// Copies the write-ahead log into progress.db with a full disk flush (scene changes and quit); nothing to do
    /// with the rollback journal.
    void Checkpoint();
    /// Called after each save that reached progress.db (the browser copies the save folder to lasting storage).
    std::function<void()> onSaved;

    /// True when Save reaches a file on disk.
    bool IsPersistent() const { return _db != nullptr; }
    /// Full path of progress.db while persistent; empty when the store is memory only.
    std::string Path() const { return IsPersistent() ? _path : std::string(); }
    /// True when the progress was read from a progress.db that cannot be written: the game plays on from memory.
    bool IsReadOnly() const { return _readOnly; }
    /// True once, the first time it is asked, when the store was given a save folder but cannot save there: the
    /// caller tells the player once per run that progress will not be saved.
    bool TakeUnsavedNotice() { return std::exchange(_unsavedNotice, false); }
    /// The caller knows that the saves will not outlast the run (the browser has no lasting storage for them):
    /// the player is told once, as for a save folder that cannot be used.
    void NoteSavesAreNotKept() { _unsavedNotice = true; }
    /// True when another copy of the game holds the save folder's lock: this store then stays in memory and never
    /// touches the folder, and the program tells the player and stops.
    bool InUseElsewhere() const { return _inUseElsewhere; }
    /// Once, when the store found its file damaged and set it aside: the line the lobby shows the player ("Your
    /// saved progress was damaged; N of M values were recovered"). Empty otherwise, and on every later call.
    std::string TakeDamageNotice() { return std::exchange(_damageNotice, std::string()); }
    /// Values copied from the damaged file into the fresh one, and the values the damaged file was seen to hold.
    int RecoveredCount() const { return _recovered; }
    int DamagedCount() const { return _damagedTotal; }

    /// Number of keys written since the last successful Save.
    int PendingCount() const { return static_cast<int>(_dirty.size()); }

private:
    using Value = std::variant<int, std::string>;
    enum class OpenResult { Ok, Corrupt, Failed };

    void OpenFolder(const std::string& saveDir);
    OpenResult TryOpen(std::string& reason, bool* readAll = nullptr);
    OpenResult ReadOnly(std::string& reason);
    OpenResult Load(std::string& reason, bool* hasTable = nullptr);
    bool SetAside(std::string& newPath, std::string& reason);
    bool LockFolder(const std::string& saveDir);
    void Salvage(const std::string& damagedPath);
    void RestoreSalvaged();
    void CloseDb();
    void Mark(const std::string& key);
    bool RunStep(sqlite3_stmt* stmt);

    Log& _log;
    Journal _journal;
    std::string _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _checkpoint = nullptr;
    std::unordered_map<std::string, Value> _values;
    std::unordered_set<std::string> _dirty;
    std::unordered_map<std::string, Value> _salvaged;  // rows read back from a damaged file, until restored
    std::string _damageNotice;
    int _recovered = 0, _damagedTotal = 0;
    int _lockFd = -1;
    bool _inUseElsewhere = false;
    bool _readOnly = false;
    bool _unsavedNotice = false;
    bool _saveFailing = false;
    int _failedSaves = 0;
};

}  // namespace engine
