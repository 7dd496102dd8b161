// SPDX-License-Identifier: MIT
// Opening the preferences store's folder: the lock that keeps one copy of the game to a folder, opening (or
// creating) progress.db and reading it in full, a file that can only be read, and a damaged one set aside.
#include <sqlite3.h>
#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/PrivateFolder.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsFile.h"

namespace engine {

using namespace prefs_file;

namespace {

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT, "
    "CHECK ((int_value IS NULL) <> (text_value IS NULL)))";
const char* const kUpsert =
    "INSERT INTO prefs(key, int_value, text_value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = excluded.text_value";

bool IsCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Quote(const std::string& key) { return "'" + key + "'"; }

}  // namespace

bool Prefs::LockFolder(const std::string& saveDir) {
#ifdef __EMSCRIPTEN__
    (void)saveDir;
    return true;  // the page keeps to one writer per site itself
#else
    const std::string path = (fs::path(saveDir) / "progress.lock").string();
    // Non-blocking and never through a link: whatever sits there, opening it cannot hang the start.
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        // A read-only folder: a shared lock still tells a copy that writes here.
        const int createError = errno;
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) errno = createError;
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A folder that cannot be written: nothing is ever saved there, so there is nothing to guard.
        return true;
    }
    if (fd < 0) {
        _log.Warning("[Prefs] cannot lock the save folder " + saveDir + " (" + path + ": " + std::strerror(errno) +
                     "); another copy of the game could use it at the same time");
        return true;
    }
    // A lock of the process: the kernel drops it when the process ends, however it ends.
    struct flock lock {};
    lock.l_type = writable ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EACCES || err == EAGAIN) {
            _inUseElsewhere = true;
            return false;
        }
        _log.Warning("[Prefs] cannot lock the save folder " + saveDir + " (" + std::strerror(err) +
                     "); another copy of the game could use it at the same time");
        return true;
    }
    _lockFd = fd;
    return true;
#endif
}

void Prefs::OpenFolder(const std::string& saveDir) {
    std::error_code ec;
    if (!MakePrivateFolder(saveDir, ec)) {
        const std::string why = ec ? ec.message() : "not a folder";
        _unsavedNotice = true;
        _log.Error("[Prefs] cannot use save folder " + saveDir + " (" + why + "); progress is kept in memory only");
        return;
    }
    if (!LockFolder(saveDir)) {
        // Not an error of this copy's: the program tells the player in one line and stops.
        _log.Info("[Prefs] another copy of the game is using the save folder " + saveDir);
        return;
    }
    _path = (fs::path(saveDir) / "progress.db").string();

    std::string reason;
    bool readAll = false;
    OpenResult result;
    if (const std::string odd = OddJournalFile(_path); !odd.empty()) {
        // SQLite would block reading a FIFO for good: such a file is never opened, only set aside.
        result = OpenResult::Corrupt;
        reason = odd + " is not a regular file";
    } else {
        result = TryOpen(reason, &readAll);
    }
    if (result == OpenResult::Failed && PathTaken(_path)) {
        // A file we cannot write to (a read-only folder or file, a full or read-only disk) still holds the
        // player's progress: read it in full and play on from memory.
        std::string why;
        const OpenResult read = readAll ? OpenResult::Ok : ReadOnly(why);
        if (read == OpenResult::Ok) {
            _readOnly = true;
            _unsavedNotice = true;
            _log.Error("[Prefs] " + _path + " cannot be written (" + reason +
                       "); progress is read from it but will not be saved");
            return;
        }
        if (read == OpenResult::Corrupt) {
            result = read;
            reason = why;
        }
    }
    if (result == OpenResult::Corrupt) {
        // What can still be read goes into the fresh store; the damaged file is kept as it was found.
        CloseDb();
        Salvage(_path);
        const std::string recovered = std::to_string(_recovered) + " of " + std::to_string(_damagedTotal) +
                                      " values recovered";
        std::string newPath, why;
        if (!SetAside(newPath, why)) {
            _values.clear();
            _log.Error("[Prefs] " + _path + " is damaged (" + reason + ") and cannot be set aside (" + why +
                       "); " + recovered + ", progress is kept in memory only");
            _unsavedNotice = true;
            for (auto& [key, value] : _salvaged) _values[key] = std::move(value);
            _salvaged.clear();
            return;
        }
        _log.Error("[Prefs] " + _path + " is damaged (" + reason + "); set aside as " + newPath + ", " + recovered +
                   " into a fresh store");
        _values.clear();
        result = TryOpen(reason);
        if (result != OpenResult::Ok) _values.clear();
        RestoreSalvaged();
    }
    if (result != OpenResult::Ok) {
        _unsavedNotice = true;
        _log.Error("[Prefs] cannot use " + _path + " (" + reason + "); progress is kept in memory only");
    }
}

Prefs::OpenResult Prefs::ReadOnly(std::string& reason) {
    // Plain read-only first: it also reads a journal left beside the file. A file in write-ahead-log mode in a
    // folder where the journal's index cannot be made opens only as immutable, which reads the main file alone.
    for (const bool immutable : {false, true}) {
        _values.clear();
        const std::string uri = FileUri(_path, immutable ? "immutable=1" : "");
        int rc = sqlite3_open_v2(uri.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        OpenResult result = OpenResult::Failed;
        if (rc != SQLITE_OK) {
            reason = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        } else {
            sqlite3_extended_result_codes(_db, 1);
            sqlite3_busy_timeout(_db, kBusyTimeoutMs);
            result = Load(reason);
        }
        CloseDb();
        if (result == OpenResult::Ok) return result;
        _values.clear();
        if (result == OpenResult::Corrupt) return result;
    }
    return OpenResult::Failed;
}

Prefs::OpenResult Prefs::TryOpen(std::string& reason, bool* readAll) {
    _values.clear();
    // Values read in full are kept when the file turns out to be read-only: the player still sees their progress.
    bool loadedAll = false;
    if (readAll) *readAll = false;
    auto fail = [&](int rc, const std::string& what) {
        reason = what.empty() ? std::string(sqlite3_errstr(rc)) : what;
        CloseDb();
        if (!loadedAll || IsCorruption(rc)) {
            _values.clear();
            if (readAll) *readAll = false;
        }
        return IsCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, _db ? sqlite3_errmsg(_db) : "");
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // Until the file has passed its checks, closing must not fold the journal into it or delete it: a damaged
    // file is set aside exactly as it was found.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool haveTable = false;
    if (const OpenResult loaded = Load(reason, &haveTable); loaded != OpenResult::Ok) {
        CloseDb();
        _values.clear();
        return loaded;
    }
    loadedAll = true;
    if (readAll) *readAll = true;

    if (sqlite3_db_readonly(_db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
    {
        const bool ahead = _journal == Journal::WriteAhead;
        Statement journal(_db, ahead ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        if (!journal.Ok()) return fail(journal.rc, sqlite3_errmsg(_db));
        const std::string mode = journal.Next() ? journal.Text(0) : std::string();
        if (journal.rc != SQLITE_ROW && journal.rc != SQLITE_DONE) return fail(journal.rc, sqlite3_errmsg(_db));
        if (strcasecmp(mode.c_str(), ahead ? "wal" : "delete") != 0)
            _log.Warning("[Prefs] " + _path + " keeps journal mode " + mode +
                         (ahead ? " (write-ahead log not available)" : " (rollback journal not available)"));
    }
    {
        // A file that came in another journal mode (made by the sqlite3 shell, say) has to be read once in the
        // new mode: otherwise, after the integrity check above, the checkpoint at close reports "table is locked"
        // when the visit saved nothing.
        Statement version(_db, "PRAGMA schema_version");
        if (!version.Ok()) return fail(version.rc, sqlite3_errmsg(_db));
        while (version.Next()) {
        }
        if (version.rc != SQLITE_DONE) return fail(version.rc, sqlite3_errmsg(_db));
    }
    {
        // A power cut may lose the last saves but must never damage the file: with the write-ahead log NORMAL
        // is enough for that, the rollback journal needs FULL.
        Statement sync(_db, _journal == Journal::WriteAhead ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
        if (!sync.Ok()) return fail(sync.rc, sqlite3_errmsg(_db));
        sync.Next();
        if (sync.rc != SQLITE_DONE && sync.rc != SQLITE_ROW) return fail(sync.rc, sqlite3_errmsg(_db));
    }
    if (!haveTable) {
        Statement create(_db, kCreateTable);
        if (!create.Ok()) return fail(create.rc, sqlite3_errmsg(_db));
        create.Next();
        if (create.rc != SQLITE_DONE) return fail(create.rc, sqlite3_errmsg(_db));
    }

    const struct {
        const char* sql;
        sqlite3_stmt** stmt;
    } prepared[] = {{"BEGIN IMMEDIATE", &_begin},
                    {"COMMIT", &_commit},
                    {"ROLLBACK", &_rollback},
                    {kUpsert, &_upsert},
                    {"PRAGMA wal_checkpoint(FULL)", &_checkpoint}};
    for (const auto& p : prepared) {
        rc = sqlite3_prepare_v3(_db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(_db));
    }
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
}

Prefs::OpenResult Prefs::Load(std::string& reason, bool* hasTable) {
    _values.clear();
    auto fail = [&](int rc, const std::string& what) {
        reason = what.empty() ? std::string(sqlite3_errstr(rc)) : what;
        _values.clear();
        return IsCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    bool haveTable = false;
    {
        Statement check(_db, "PRAGMA integrity_check");
        if (!check.Ok()) return fail(check.rc, sqlite3_errmsg(_db));
        std::string first;
        int rows = 0;
        while (check.Next()) {
            if (rows++ == 0) first = check.Text(0);
        }
        if (check.rc != SQLITE_DONE) return fail(check.rc, sqlite3_errmsg(_db));
        if (rows != 1 || first != "ok") {
            // The check's first finding may run over several lines: the log keeps one line per message.
            std::string finding;
            for (const char c : first) {
                if (finding.size() >= 200) {
                    finding += "...";
                    break;
                }
                finding += c == '\n' || c == '\r' ? ';' : c;
            }
            return fail(SQLITE_CORRUPT, "integrity check: " + finding);
        }
    }

    {
        Statement kind(_db, "SELECT type FROM sqlite_schema WHERE name = 'prefs'");
        if (!kind.Ok()) return fail(kind.rc, sqlite3_errmsg(_db));
        if (kind.Next()) {
            if (kind.Text(0) != "table") return fail(SQLITE_CORRUPT, "prefs is a " + kind.Text(0) + ", not a table");
            haveTable = true;
        } else if (kind.rc != SQLITE_DONE) {
            return fail(kind.rc, sqlite3_errmsg(_db));
        }
    }
    if (haveTable) {
        static const char* const names[] = {"key", "int_value", "text_value"};
        static const char* const types[] = {"TEXT", "INTEGER", "TEXT"};
        Statement info(_db, "PRAGMA table_info(prefs)");
        if (!info.Ok()) return fail(info.rc, sqlite3_errmsg(_db));
        int col = 0;
        bool shapeOk = true;
        while (info.Next()) {
            if (col >= 3 || info.Text(1) != names[col] || strcasecmp(info.Text(2).c_str(), types[col]) != 0 ||
                sqlite3_column_int(info.stmt, 5) != (col == 0 ? 1 : 0))
                shapeOk = false;
            ++col;
        }
        if (info.rc != SQLITE_DONE) return fail(info.rc, sqlite3_errmsg(_db));
        if (!shapeOk || col != 3) return fail(SQLITE_CORRUPT, "the prefs table does not have the expected columns");

        Statement rows(_db, "SELECT key, int_value, text_value FROM prefs");
        if (!rows.Ok()) return fail(rows.rc, sqlite3_errmsg(_db));
        while (rows.Next()) {
            const int keyType = sqlite3_column_type(rows.stmt, 0);
            const int intType = sqlite3_column_type(rows.stmt, 1);
            const int textType = sqlite3_column_type(rows.stmt, 2);
            if (keyType == SQLITE_NULL) {
                _log.Warning("[Prefs] a row without a key in " + _path + " is ignored");
                continue;
            }
            const std::string key = rows.Text(0);
            if (intType == SQLITE_INTEGER && textType == SQLITE_NULL) {
                const sqlite3_int64 stored = sqlite3_column_int64(rows.stmt, 1);
                int value = static_cast<int>(stored);
                if (stored > INT_MAX || stored < INT_MIN) {
                    value = stored > INT_MAX ? INT_MAX : INT_MIN;
                    _log.Warning("[Prefs] key " + Quote(key) + " holds " + std::to_string(stored) +
                                 ", outside the int range; it reads as " + std::to_string(value));
                }
                _values[key] = value;
            } else if (intType == SQLITE_NULL && textType == SQLITE_TEXT) {
                _values[key] = rows.Text(2);
            } else {
                _log.Warning("[Prefs] key " + Quote(key) + " in " + _path +
                             " holds neither exactly one int nor exactly one string; it is ignored");
            }
        }
        if (rows.rc != SQLITE_DONE) return fail(rows.rc, sqlite3_errmsg(_db));
    }
    if (hasTable) *hasTable = haveTable;
    return OpenResult::Ok;
}

bool Prefs::SetAside(std::string& newPath, std::string& reason) {
    CloseDb();
    const fs::path base(_path);
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = _path + ".corrupt";
        if (n > 0) candidate += '.' + std::to_string(n);
        if (PathTaken(candidate) || PathTaken(candidate + "-wal") || PathTaken(candidate + "-shm") ||
            PathTaken(candidate + "-journal"))
            continue;
        std::error_code ec;
        fs::rename(base, candidate, ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
        newPath = candidate;
        // The journal files travel with the file they belong to, so the set-aside copy still opens as one database
        // and a stale journal never lands on the fresh store.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const fs::path from(_path + suffix);
            if (!PathTaken(from)) continue;
            fs::rename(from, candidate + suffix, ec);
            if (ec && !fs::remove(from, ec)) {
                reason = "cannot move " + from.string() + ": " + ec.message();
                return false;
            }
        }
        return true;
    }
    reason = "too many set-aside copies already";
    return false;
}

}  // namespace engine
