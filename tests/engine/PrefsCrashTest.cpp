// SPDX-License-Identifier: MIT
// Crash injection into the store, after SQLite's own crash tests: a file layer over SQLite's default one holds every
// write in memory until the file is synced, as a disk cache does. At a chosen sync it "crashes" instead: the writes
// still pending are dropped, reach the disk in a random order and subset, or reach it garbled, and every later call
// fails as if the program had died. The store is then opened from what is on the disk: it must pass the integrity
// check and hold a state that was committed, never one older than the promise of its journal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

enum class Fault { Drop, Reorder, Garble };

/// The crash plan of one run, shared by every file the layer opens.
struct CrashPlan {
    int crashAtSync = 0;  // 1-based; 0: never
    Fault fault = Fault::Drop;
    std::mt19937 random{1};
    int syncs = 0;
    bool crashed = false;
};
CrashPlan* plan = nullptr;
sqlite3_vfs* real = nullptr;

/// One pending change: a write of bytes at an offset, or a truncation (bytes empty, truncate set).
struct Change {
    sqlite3_int64 offset = 0;
    std::string bytes;
    bool truncate = false;
};

/// A file as SQLite sees it: the bytes it wrote (read back at once), and the changes not yet on the disk.
struct CrashFile {
    sqlite3_file base;
    sqlite3_file* real;  // the default layer's file, allocated right after this struct
    std::string view;
    std::vector<Change> pending;
};

CrashFile* Of(sqlite3_file* f) { return reinterpret_cast<CrashFile*>(f); }

int Apply(CrashFile* f, const Change& c) {
    if (c.truncate) return f->real->pMethods->xTruncate(f->real, c.offset);
    return f->real->pMethods->xWrite(f->real, c.bytes.data(), static_cast<int>(c.bytes.size()), c.offset);
}

int Flush(CrashFile* f) {
    for (const Change& c : f->pending)
        if (int rc = Apply(f, c); rc != SQLITE_OK) return rc;
    f->pending.clear();
    return SQLITE_OK;
}

/// What reaches the disk of the writes in flight when the power goes.
void CrashOut(CrashFile* f) {
    std::vector<Change> out = f->pending;
    switch (plan->fault) {
        case Fault::Drop:
            out.clear();
            break;
        case Fault::Reorder: {
            std::shuffle(out.begin(), out.end(), plan->random);
            out.resize(std::uniform_int_distribution<size_t>(0, out.size())(plan->random));
            break;
        }
        case Fault::Garble:
            for (Change& c : out)
                if (!c.truncate && !c.bytes.empty() && plan->random() % 2 == 0) {
                    // A torn sector: a stretch of the write lands as noise.
                    const size_t from = plan->random() % c.bytes.size();
                    const size_t n = std::min<size_t>(c.bytes.size() - from, 1 + plan->random() % 512);
                    for (size_t i = 0; i < n; ++i) c.bytes[from + i] = static_cast<char>(plan->random());
                }
            break;
    }
    for (const Change& c : out) Apply(f, c);
    f->pending.clear();
}

int Close(sqlite3_file* file) {
    CrashFile* f = Of(file);
    // A file closed in good order reaches the disk (the store syncs before it relies on one); a dead program's
    // pending writes are gone.
    if (!plan->crashed) Flush(f);
    f->pending.clear();
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    f->~CrashFile();
    return rc;
}

int Read(sqlite3_file* file, void* out, int n, sqlite3_int64 offset) {
    CrashFile* f = Of(file);
    const auto size = static_cast<sqlite3_int64>(f->view.size());
    std::memset(out, 0, static_cast<size_t>(n));
    if (offset >= size) return SQLITE_IOERR_SHORT_READ;
    const auto got = std::min<sqlite3_int64>(n, size - offset);
    std::memcpy(out, f->view.data() + offset, static_cast<size_t>(got));
    return got < n ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int n, sqlite3_int64 offset) {
    if (plan->crashed) return SQLITE_IOERR_WRITE;
    CrashFile* f = Of(file);
    const auto end = static_cast<size_t>(offset) + static_cast<size_t>(n);
    if (f->view.size() < end) f->view.resize(end, '\0');
    std::memcpy(f->view.data() + offset, data, static_cast<size_t>(n));
    f->pending.push_back({offset, std::string(static_cast<const char*>(data), static_cast<size_t>(n)), false});
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (plan->crashed) return SQLITE_IOERR_TRUNCATE;
    CrashFile* f = Of(file);
    if (static_cast<sqlite3_int64>(f->view.size()) > size) f->view.resize(static_cast<size_t>(size));
    f->pending.push_back({size, {}, true});
    return SQLITE_OK;
}

int Sync(sqlite3_file* file, int flags) {
    if (plan->crashed) return SQLITE_IOERR_FSYNC;
    CrashFile* f = Of(file);
    if (++plan->syncs == plan->crashAtSync) {
        CrashOut(f);
        plan->crashed = true;
        return SQLITE_IOERR_FSYNC;
    }
    // On the disk once flushed to the file below: the machine's own flush adds nothing to this model but time.
    (void)flags;
    return Flush(f);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = static_cast<sqlite3_int64>(Of(file)->view.size());
    return SQLITE_OK;
}

int Lock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, level); }
int CheckReserved(sqlite3_file* f, int* out) { return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out); }
int Control(sqlite3_file* f, int op, void* arg) {
    // No memory-mapped reads: they would pass the pending writes by.
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        *static_cast<sqlite3_int64*>(arg) = 0;
        return SQLITE_OK;
    }
    return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
int Device(sqlite3_file* f) { return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real); }
// The wal-index is shared memory, not data on the disk: SQLite rebuilds it from the log after a crash.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Of(f)->real->pMethods->xShmMap(Of(f)->real, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag); }

const sqlite3_io_methods kMethods = {2,          Close,         Read,    Write,  Truncate, Sync,       FileSize,
                                     Lock,       Unlock,        CheckReserved,   Control,  SectorSize, Device,
                                     ShmMap,     ShmLock,       ShmBarrier,      ShmUnmap, nullptr,    nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = new (file) CrashFile{};
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(CrashFile));
    f->real->pMethods = nullptr;
    int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        f->~CrashFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    sqlite3_int64 size = 0;
    f->real->pMethods->xFileSize(f->real, &size);
    f->view.resize(static_cast<size_t>(size));
    if (size > 0) f->real->pMethods->xRead(f->real, f->view.data(), static_cast<int>(size), 0);
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (plan->crashed) return SQLITE_IOERR_DELETE;
    return real->xDelete(real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPath(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
int Randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int Now(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int LastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError ? real->xGetLastError(real, n, out) : 0; }

/// Installs the layer as SQLite's default for as long as it lives.
class CrashLayer {
public:
    CrashLayer() {
        real = sqlite3_vfs_find(nullptr);
        _vfs = {1,       static_cast<int>(sizeof(CrashFile)) + real->szOsFile,
                real->mxPathname,
                nullptr, "crash",  nullptr, Open, Delete, Access, FullPath, nullptr, nullptr, nullptr, nullptr,
                Randomness, Sleep, Now, LastError, nullptr, nullptr, nullptr, nullptr};
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~CrashLayer() {
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(real, 1);
    }

private:
    sqlite3_vfs _vfs{};
};

/// The values of save number i: each save changes a few keys and adds one, with texts long enough that the store
/// spans many pages.
std::map<std::string, std::string> State(int i) {
    std::map<std::string, std::string> s;
    s["gold"] = std::to_string(i * 7);
    s["NextLevelIndex"] = std::to_string(i);
    for (int k = 1; k <= i; ++k) s["note" + std::to_string(k)] = std::string(300 + 37 * k, static_cast<char>('a' + k % 26));
    s["leaderboard"] = std::string(1500 + 200 * i, static_cast<char>('A' + i % 26));
    return s;
}

void Write(Prefs& prefs, int i) {
    for (const auto& [key, value] : State(i)) {
        if (key == "gold" || key == "NextLevelIndex") prefs.SetInt(key, std::stoi(value));
        else prefs.SetString(key, value);
    }
}

constexpr int kSaves = 12;
constexpr int kCheckpointEvery = 4;  // the scene changes of a session

struct Outcome {
    int committed = 0;    // saves that reported success before the crash
    int checkpointed = 0; // the last save folded into the main file by a completed checkpoint
    int found = -1;       // the save the disk holds afterwards; -1: none matches
    std::string problem;
};

/// Plays kSaves saves (and checkpoints) over the layer, crashing where the plan says, then reads the disk.
Outcome PlayAndCrash(const fs::path& dir, Prefs::Journal journal) {
    Outcome o;
    fs::remove_all(dir);
    {
        CrashLayer layer;
        engine::Log log;
        log.SetEcho(false);
        Prefs prefs(log, dir.string(), journal);
        for (int i = 1; i <= kSaves && !plan->crashed; ++i) {
            Write(prefs, i);
            prefs.Save();
            if (prefs.IsPersistent() && prefs.PendingCount() == 0 && !plan->crashed) o.committed = i;
            if (i % kCheckpointEvery == 0 && !plan->crashed) {
                prefs.Checkpoint();
                if (!plan->crashed) o.checkpointed = o.committed;
            }
        }
    }  // the store closes with the layer still there: a dead program's close reaches nothing
    plan->crashed = false;
    plan->crashAtSync = 0;

    if (!fs::exists(dir / "progress.db")) {
        o.found = 0;  // the crash came before the file was made
        if (o.committed > 0) o.problem = "the file is gone";
        return o;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir / "progress.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        o.problem = "cannot open";
        sqlite3_close(db);
        return o;
    }
    std::map<std::string, std::string> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    const bool stepped = sqlite3_step(st) == SQLITE_ROW;
    const std::string check = stepped ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (check != "ok") {
        o.problem = "integrity check: " + check;
        sqlite3_close(db);
        return o;
    }
    if (sqlite3_prepare_v2(db, "SELECT key, coalesce(int_value, text_value) FROM prefs", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (int i = 0; i <= kSaves; ++i)
        if (rows == (i == 0 ? std::map<std::string, std::string>{} : State(i))) o.found = i;
    if (o.found < 0) o.problem = "the rows match no save (" + std::to_string(rows.size()) + " rows)";
    return o;
}

class PrefsCrashTest : public testing::TestWithParam<Prefs::Journal> {};

TEST_P(PrefsCrashTest, EveryInjectedCrashLeavesAWholeStoreWithACommittedSave) {
    const Prefs::Journal journal = GetParam();
    const fs::path dir = fs::path(testing::TempDir()) / ("prefs_crash_" + std::to_string(::getpid()));
    CrashPlan p;
    plan = &p;
    // A run without a crash counts the syncs a session of saves makes.
    const Outcome clean = PlayAndCrash(dir, journal);
    ASSERT_EQ(clean.found, kSaves) << clean.problem;
    const int syncs = p.syncs;
    ASSERT_GT(syncs, kSaves / kCheckpointEvery);

    std::map<int, int> behind;  // saves lost (committed - found) -> crashes
    int crashes = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        CrashPlan run;
        run.random.seed(seed);
        run.crashAtSync = 1 + static_cast<int>(seed % static_cast<unsigned>(syncs));
        run.fault = static_cast<Fault>(seed % 3);
        plan = &run;
        const int at = run.crashAtSync;
        const Outcome o = PlayAndCrash(dir, journal);
        ++crashes;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", crash at sync " + std::to_string(at));
        ASSERT_TRUE(o.problem.empty()) << o.problem;
        // Never a save that was not made, and never one older than the journal promises: the rollback journal
        // keeps every save it reported (the crash falls in the next one at most), the write-ahead log every save
        // up to its last checkpoint (a scene change) and any after it that reached the disk.
        EXPECT_LE(o.found, o.committed + 1);
        if (journal == Prefs::Journal::Rollback) EXPECT_GE(o.found, o.committed);
        else EXPECT_GE(o.found, o.checkpointed);
        ++behind[o.committed - o.found];
    }
    plan = nullptr;
    fs::remove_all(dir);
    std::string figures;
    for (const auto& [lost, n] : behind) figures += " " + std::to_string(lost) + ":" + std::to_string(n);
    std::printf("[ crash ] %s journal: %d crashes over %d sync points; saves behind the last reported -> crashes:%s\n",
                journal == Prefs::Journal::Rollback ? "rollback" : "write-ahead", crashes, syncs, figures.c_str());
}

INSTANTIATE_TEST_SUITE_P(Journals, PrefsCrashTest,
                         testing::Values(Prefs::Journal::WriteAhead, Prefs::Journal::Rollback),
                         [](const testing::TestParamInfo<Prefs::Journal>& info) {
                             return std::string(info.param == Prefs::Journal::Rollback ? "Rollback" : "WriteAhead");
                         });

}  // namespace
