// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/CaseNames.h"

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::Prefs;

namespace {

// A fresh save folder per test, removed afterwards.
class PrefsTest : public testing::Test {
public:
    // Public, like the rest of the fixture, because the damage functions of the parameterized
    // tests are lambdas and free functions that reach it through a PrefsTest reference.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart. In a parameterized test the name has the form
        // "Test/Case", so the slash makes this a nested path and the parent folders have to be
        // created along with it.
        dir = fs::path(testing::TempDir()) / ("prefs_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same name and process id may have left. The folder
        // itself is not created here, so a test that writes files before the first Open() must
        // create it.
        fs::remove_all(dir);
        log.SetEcho(false);
        // The tests assert on log lines and counts, so lines are captured rather than echoed to
        // the console.
        log.SetCapture(true);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each call opens a new store on the same folder. Used as a bare statement or inside one
    // expression, the temporary store is closed again at the end of that statement.
    std::unique_ptr<Prefs> Open() { return std::make_unique<Prefs>(log, dir.string()); }
    fs::path Db() const { return dir / "progress.db"; }

    // Runs SQL on the file directly, as a player's sqlite3 shell would.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        // sqlite3_open creates a file that does not exist but not its folder. A failing ASSERT
        // here leaves this helper, not the calling test.
        ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // The message is copied and the handle closed before the result is asserted, because a
        // failing ASSERT returns at once and would otherwise leak both and keep the file open.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    void WriteBytes(const fs::path& path, size_t count, unsigned seed) {
        fs::create_directories(path.parent_path());
        // The output of mt19937 is fixed by the C++ standard, so a given seed yields the same
        // bytes on every run and platform.
        std::mt19937 random(seed);
        std::string bytes(count, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xff);
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk when the helper returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Runs `work` on a store opened in a child process, which is then killed before it writes or checkpoints
    // anything more; returns once the child is gone.
    void KilledAfter(const std::function<void(Prefs&)>& work) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child logs to its own object, and what it logs cannot reach the parent's
            // captured lines anyway, since fork gives it a separate copy of memory.
            engine::Log childLog;
            childLog.SetEcho(false);
            Prefs prefs(childLog, dir.string());
            work(prefs);
            // SIGKILL cannot be caught, so no destructor runs and the store is not closed. A
            // normal exit from this scope would close the database and fold its write-ahead log
            // into the main file, removing the state the callers want to find.
            std::raise(SIGKILL);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Checking for death by SIGKILL shows that `work` ran to its end: a child that exited
        // early or crashed would report an exit code or another signal.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so comparisons against non-empty
        // contents also prove that the file exists.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    engine::Log log;
};

TEST_F(PrefsTest, AbsentKeysReadTheirDefaults) {
    auto prefs = Open();
    EXPECT_TRUE(prefs->IsPersistent());
    EXPECT_EQ(prefs->Path(), Db().string());
    EXPECT_FALSE(prefs->HasKey("gold"));
    EXPECT_EQ(prefs->GetInt("battlesTotal", 10), 10);
    EXPECT_EQ(prefs->GetInt("gold"), 0);
    EXPECT_EQ(prefs->GetString("leaderboard", "none"), "none");
    EXPECT_EQ(prefs->GetString("leaderboard"), "");

    // A stored 0 must differ from an absent key: afterwards HasKey is true and GetInt with default
    // 7 gives 0, not 7.
    prefs->SetInt("gold", 0);
    EXPECT_TRUE(prefs->HasKey("gold"));
    EXPECT_FALSE(prefs->HasKey("Gold"));  // keys are case-sensitive
    EXPECT_EQ(prefs->GetInt("gold", 7), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(PrefsTest, ReadingTheOtherTypeGivesTheDefault) {
    auto prefs = Open();
    prefs->SetInt("gold", 5);
    prefs->SetString("leaderboard", "[]");
    EXPECT_EQ(prefs->GetString("gold", "d"), "d");
    EXPECT_EQ(prefs->GetInt("leaderboard", 7), 7);
    EXPECT_EQ(prefs->GetInt("leaderboard"), 0);

    // A write of the other type replaces the value, in memory and on disk.
    prefs->SetString("gold", "many");
    prefs->SetInt("leaderboard", 3);
    // Reopening after the save shows that the old type's value is gone from the file too. If the
    // integer 5 were still stored beside the text, GetInt("gold", -1) would give 5 instead of -1.
    prefs->Save();
    prefs.reset();
    prefs = Open();
    EXPECT_EQ(prefs->GetInt("gold", -1), -1);
    EXPECT_EQ(prefs->GetString("gold"), "many");
    EXPECT_EQ(prefs->GetInt("leaderboard"), 3);
    EXPECT_EQ(prefs->GetString("leaderboard", "d"), "d");
}

TEST_F(PrefsTest, SaveMakesWritesDurableAndUnsavedWritesAreLost) {
    auto prefs = Open();
    prefs->SetInt("gold", 120);
    prefs->SetInt("low", INT_MIN);
    prefs->SetInt("high", INT_MAX);
    prefs->SetString("empty", "");
    // The explicit length 3 keeps the zero byte inside the text; without it the string would end
    // after "a". The read-back after reopening fails if any layer treats the text as
    // zero-terminated.
    prefs->SetString("zero", std::string("a\0b", 3));
    EXPECT_EQ(prefs->GetInt("gold"), 120);  // visible before any save
    // Pending changes are counted per key: gold, low, high, empty and zero make 5.
    EXPECT_EQ(prefs->PendingCount(), 5);
    prefs->Save();
    EXPECT_EQ(prefs->PendingCount(), 0);
    // After the save the count starts from 0. Changing gold from 120 to 121 adds 1, while writing
    // the value that high already holds adds nothing, so the count is 1.
    prefs->SetInt("gold", 121);
    prefs->SetInt("high", INT_MAX);  // unchanged: nothing to save
    EXPECT_EQ(prefs->PendingCount(), 1);
    prefs->SetInt("NextLevelIndex", 4);
    prefs.reset();  // closes without saving gold 121 and NextLevelIndex

    prefs = Open();
    EXPECT_EQ(prefs->GetInt("gold"), 120);
    EXPECT_FALSE(prefs->HasKey("NextLevelIndex"));
    EXPECT_EQ(prefs->GetInt("low", 0), INT_MIN);
    EXPECT_EQ(prefs->GetInt("high", 0), INT_MAX);
    EXPECT_TRUE(prefs->HasKey("empty"));
    EXPECT_EQ(prefs->GetString("empty", "d"), "");
    EXPECT_EQ(prefs->GetString("zero"), std::string("a\0b", 3));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, SavedProgressSurvivesAKillRightAfterSave) {
    // The child saves 42 and then sets 99 in memory before it dies, so reading 42 afterwards
    // proves both that the save lasted and that the later write did not slip through.
    KilledAfter([](Prefs& prefs) {
        prefs.SetInt("gold", 42);
        prefs.SetString("leaderboard", "[{\"name\":\"You\"}]");
        prefs.Save();
        prefs.SetInt("gold", 99);  // never saved
    });
    EXPECT_TRUE(fs::exists(dir / "progress.db-wal"));  // the save lives only in the journal so far

    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("gold"), 42);
    EXPECT_EQ(prefs->GetString("leaderboard"), "[{\"name\":\"You\"}]");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The first store stays open while the file is copied, so it is Checkpoint() that put the save
// into the main file, not the folding that SQLite does on a clean close.
TEST_F(PrefsTest, CheckpointMovesSavesIntoTheMainFile) {
    auto prefs = Open();
    prefs->SetInt("gold", 77);
    prefs->Save();
    prefs->Checkpoint();
    // A copy of progress.db alone, without its journal, already holds the save.
    const fs::path copy = dir / "copy";
    fs::create_directories(copy);
    // The copy keeps the name progress.db in a folder of its own, because a store is given a
    // folder and picks the file name itself.
    fs::copy_file(Db(), copy / "progress.db");
    Prefs copied(log, copy.string());
    EXPECT_EQ(copied.GetInt("gold"), 77);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The browser keeps its store with the rollback journal, the desktop with the write-ahead log: a progress.db copied
// from one to the other (with the log beside it when it has not been folded in yet) reads the same keys, and takes
// the next save in its new place.
struct JournalCopyCase {
    const char* name;
    // `from` is the journal of the source store and of the final reopening, `to` that of the store
    // in between, so each case makes a round trip.
    Prefs::Journal from, to;
    bool withLog;  // the copy takes the write-ahead log too, before any checkpoint
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const JournalCopyCase& c, std::ostream* os) { *os << c.name; }

class PrefsJournalCopyTest : public PrefsTest, public testing::WithParamInterface<JournalCopyCase> {};

// The data travels from -> to -> back: the source is written in one journal mode, its copy is read
// and changed in the other, and a copy of that is opened in the first mode again.
TEST_P(PrefsJournalCopyTest, AStoreCopiedBetweenTheJournalsReadsTheSame) {
    const JournalCopyCase& c = GetParam();
    const fs::path from = dir / "from", to = dir / "to", back = dir / "back";
    for (const fs::path& p : {from, to, back}) fs::create_directories(p);
    auto CopyStore = [](const fs::path& a, const fs::path& b, bool withLog) {
        // Only the main file and, on request, the -wal file are copied. The -shm file is left
        // behind, since SQLite can rebuild that index from the log.
        fs::copy_file(a / "progress.db", b / "progress.db", fs::copy_options::overwrite_existing);
        if (withLog) fs::copy_file(a / "progress.db-wal", b / "progress.db-wal", fs::copy_options::overwrite_existing);
    };

    // This store stays open to the end of the test. Closing it would fold the log into progress.db
    // and delete the -wal file that the withLog case has to copy.
    Prefs source(log, from.string(), c.from);
    source.SetInt("gold", 1234);
    source.SetInt("NextLevelIndex", 3);
    source.SetString("leaderboard", "[{\"name\":\"You\",\"cups\":12}]");
    source.Save();
    // Without the log beside it, the copy can hold the save only if it was folded into the main
    // file first.
    if (!c.withLog) source.Checkpoint();
    if (c.from == Prefs::Journal::Rollback) {
        // Each save is whole in progress.db the moment it returns: no journal stays beside it.
        EXPECT_FALSE(fs::exists(from / "progress.db-journal"));
        EXPECT_FALSE(fs::exists(from / "progress.db-wal"));
    }
    CopyStore(from, to, c.withLog);

    std::vector<std::pair<std::string, std::string>> expected, got;
    // Rows are flattened to key and text pairs so that both lists can be compared whole. The
    // comparison includes the order, so both stores must list their rows alike.
    for (const Prefs::Row& r : source.Rows()) expected.emplace_back(r.key, r.isText ? r.textValue : std::to_string(r.intValue));
    {
        Prefs copy(log, to.string(), c.to);
        for (const Prefs::Row& r : copy.Rows()) got.emplace_back(r.key, r.isText ? r.textValue : std::to_string(r.intValue));
        EXPECT_EQ(got, expected);
        copy.SetInt("gold", 1300);
        copy.Save();
        // Needed before the main file is copied alone: in write-ahead mode the new gold value 1300
        // could otherwise still sit in the log and be left behind.
        copy.Checkpoint();
        if (c.to == Prefs::Journal::Rollback) {
            EXPECT_FALSE(fs::exists(to / "progress.db-wal"));
            EXPECT_FALSE(fs::exists(to / "progress.db-journal"));
        }
        CopyStore(to, back, false);  // the main file alone, while the store is still open
    }
    // gold must be the 1300 written in the middle store, while NextLevelIndex must still be the 3
    // from the source, so both the new save and the untouched rows made the trip.
    Prefs again(log, back.string(), c.from);
    EXPECT_EQ(again.GetInt("gold"), 1300);
    EXPECT_EQ(again.GetInt("NextLevelIndex"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// withLog is set only for a write-ahead source. A rollback source leaves no -wal file, and
// copy_file throws when its source does not exist.
INSTANTIATE_TEST_SUITE_P(
    Journals, PrefsJournalCopyTest,
    testing::Values(JournalCopyCase{"DesktopToBrowser", Prefs::Journal::WriteAhead, Prefs::Journal::Rollback, false},
                    JournalCopyCase{"DesktopWithItsLogToBrowser", Prefs::Journal::WriteAhead,
                                    Prefs::Journal::Rollback, true},
                    JournalCopyCase{"BrowserToDesktop", Prefs::Journal::Rollback, Prefs::Journal::WriteAhead, false}),
    testing_support::CaseName());

TEST_F(PrefsTest, KeysAndTextsAreStoredVerbatim) {
    // The keys contain quotes, SQL statements, a parameter marker, wildcards and multi-byte UTF-8.
    // Any of them would break or change a query built by pasting text together, whereas bound
    // parameters carry them unchanged.
    const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs; --",
        "Robert\"); DELETE FROM prefs; --",
        "a key with spaces",
        "ünïcødé 🃏",
        "?1",
        "%_*",
        "",
    };
    {
        auto prefs = Open();
        // Values start at 1, so a key that was lost and reads as the default 0 cannot pass for a
        // stored one.
        for (size_t i = 0; i < keys.size(); ++i) prefs->SetInt(keys[i], static_cast<int>(i) + 1);
        prefs->SetString("note", "'; UPDATE prefs SET int_value = 0; --");
        prefs->Save();
    }
    auto prefs = Open();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(prefs->GetInt(keys[i]), static_cast<int>(i) + 1) << keys[i];
    EXPECT_EQ(prefs->GetString("note"), "'; UPDATE prefs SET int_value = 0; --");

    // The file holds the exact texts, one row each, readable by any sqlite3 tool.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT int_value FROM prefs WHERE key = ?1", -1, &stmt, nullptr), SQLITE_OK);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The length is given in bytes, not characters, which matters for the UTF-8 key.
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(stmt, 1, keys[i].c_str(), static_cast<int>(keys[i].size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << keys[i];
        EXPECT_EQ(sqlite3_column_int(stmt, 0), static_cast<int>(i) + 1);
        // A statement that has returned a row must be reset before a new value can be bound to it;
        // otherwise the next bind fails with SQLITE_MISUSE.
        sqlite3_reset(stmt);
    }
    // The statement must be finalized first, since sqlite3_close refuses with SQLITE_BUSY while a
    // statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(PrefsTest, ValuesEditedByAToolAreReadSafely) {
    {
        auto prefs = Open();
        prefs->SetInt("gold", 1);
        prefs->SetInt("gems", 1);
        prefs->SetInt("youCups", 1);
        prefs->SetInt("NextLevelIndex", 3);
        prefs->Save();
    }
    // Both numbers lie outside the 32-bit int range, which ends at 2147483647, but fit SQLite's
    // 64-bit integers. SQLite's loose column types also let text be stored in an integer column,
    // so the file can hold all three values.
    Sql("UPDATE prefs SET int_value = 5000000000 WHERE key = 'gold';"
        "UPDATE prefs SET int_value = -5000000000 WHERE key = 'gems';"
        "UPDATE prefs SET int_value = 'lots' WHERE key = 'youCups';");
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("gold"), INT_MAX);  // clamped into the int range
    EXPECT_EQ(prefs->GetInt("gems"), INT_MIN);
    EXPECT_FALSE(prefs->HasKey("youCups"));  // text in the int column: ignored, reads as absent
    EXPECT_EQ(prefs->GetInt("youCups", 8), 8);
    EXPECT_EQ(prefs->GetInt("NextLevelIndex"), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'gold' holds 5000000000"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'youCups'"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);

    // The next write of such a key replaces the tool's value.
    prefs->SetInt("youCups", 40);
    prefs->Save();
    // Closing and reopening checks the file rather than memory: the new 40 must have replaced the
    // text 'lots' in the row.
    prefs.reset();
    EXPECT_EQ(Open()->GetInt("youCups"), 40);
}

TEST_F(PrefsTest, AFailedSaveKeepsTheChangesForTheNextSave) {
    auto prefs = Open();
    int saved = 0;
    // Counts the saves that reached the file. A Save() with nothing pending and a failed Save()
    // must both leave the counter alone.
    prefs->onSaved = [&saved] { ++saved; };
    prefs->SetInt("gold", 10);
    prefs->Save();
    prefs->Save();  // nothing new: no save
    EXPECT_EQ(saved, 1);

    // Another program holds the write lock, so saves fail until it lets go.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so saves from
    // the store are shut out from here until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    prefs->SetInt("gold", 11);
    prefs->Save();
    prefs->SetInt("inv_bee", 1);
    prefs->Save();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);  // one line for the run of failures
    EXPECT_TRUE(log.Contains(LogLevel::Error, "could not save progress"));
    // gold and inv_bee are both still waiting: the second failed save adds its key to the first
    // one's changes instead of replacing them.
    EXPECT_EQ(prefs->PendingCount(), 2);
    EXPECT_EQ(prefs->GetInt("gold"), 11);
    EXPECT_EQ(saved, 1);  // the failed saves reached nothing

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    prefs->Save();
    EXPECT_EQ(prefs->PendingCount(), 0);
    // Failures are counted even though only the first is logged as an error, so the recovery line
    // reports 2.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "saved again after 2 failed saves"));
    EXPECT_EQ(saved, 2);
    prefs.reset();

    prefs = Open();
    EXPECT_EQ(prefs->GetInt("gold"), 11);
    EXPECT_EQ(prefs->GetInt("inv_bee"), 1);
}

struct DamagedCase {
    const char* name;
    // A plain function pointer is enough because the damage lambdas capture nothing; the fixture
    // is handed in so that they can use its helpers.
    void (*damage)(PrefsTest&, const fs::path& db);
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class PrefsDamagedTest : public PrefsTest, public testing::WithParamInterface<DamagedCase> {
public:
    void Damage() { GetParam().damage(*this, Db()); }
};

// A store of several pages, so cutting the file short loses real tables.
void FillAndTruncate(PrefsTest& test, const fs::path& db);

TEST_P(PrefsDamagedTest, IsSetAsideAndTheGameStartsFromWhatCouldBeRead) {
    Damage();
    const std::string original = ReadFile(Db());
    std::map<std::string, std::string> journals;  // suffix -> bytes, for the journal files left beside it
    for (const char* suffix : {"-wal", "-journal"})
        if (fs::exists(Db().string() + suffix)) journals[suffix] = ReadFile(Db().string() + suffix);
    log.ClearCaptured();

    auto prefs = Open();
    EXPECT_TRUE(prefs->IsPersistent());
    // Only values the file really held come back (a truncated file keeps some); nothing is made up.
    if (prefs->HasKey("gold")) EXPECT_EQ(prefs->GetInt("gold"), 5);
    for (const auto& row : prefs->Rows()) EXPECT_EQ(row.textValue, std::string(100, 'v')) << row.key;
    EXPECT_EQ(static_cast<int>(prefs->Rows().size()), prefs->RecoveredCount());
    EXPECT_LE(prefs->RecoveredCount(), prefs->DamagedCount());
    EXPECT_FALSE(prefs->TakeDamageNotice().empty());
    EXPECT_TRUE(prefs->TakeDamageNotice().empty()) << "the notice is given once";
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, Db().string() + " is damaged"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "set aside as " + Db().string() + ".corrupt,"));
    EXPECT_TRUE(ReadFile(dir / "progress.db.corrupt") == original) << "set-aside file differs";
    for (const auto& [suffix, bytes] : journals) {
        if (suffix == "-wal") {
            // The log is set aside exactly as found.
            EXPECT_TRUE(ReadFile(dir / "progress.db.corrupt-wal") == bytes) << "set-aside log differs";
        } else {
            // A stale rollback journal beside the fresh store would be played back into it: it goes with the
            // file, or SQLite has already dropped it as holding nothing.
            EXPECT_FALSE(fs::exists(Db().string() + suffix)) << "the old " << suffix << " stayed beside the fresh store";
        }
    }

    // The fresh store works and lasts.
    prefs->SetInt("gold", 3);
    prefs->Save();
    prefs.reset();
    log.ClearCaptured();
    EXPECT_EQ(Open()->GetInt("gold"), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A store of many keys where "gold" was saved first, so it sits on the first pages of the table.
void FillWithGoldFirst(PrefsTest& t) {
    auto prefs = t.Open();
    prefs->SetInt("gold", 341);
    prefs->Save();
    for (int i = 0; i < 300; ++i) prefs->SetString("key" + std::to_string(i), std::string(100, 'v'));
    prefs->Save();
}

struct SalvageCase {
    const char* name;
    void (*damage)(PrefsTest&, const fs::path& db);
    bool goldBack;      // the value on the undamaged pages comes back
    bool allBack;       // every value comes back
    const char* notice; // the start of what the lobby says
};

void PrintTo(const SalvageCase& c, std::ostream* os) { *os << c.name; }

class PrefsSalvageTest : public PrefsTest, public testing::WithParamInterface<SalvageCase> {};

TEST_P(PrefsSalvageTest, TheValuesThatCanStillBeReadGoIntoTheFreshStore) {
    const SalvageCase& c = GetParam();
    c.damage(*this, Db());
    log.ClearCaptured();
    auto prefs = Open();
    ASSERT_TRUE(prefs->IsPersistent());
    EXPECT_TRUE(fs::exists(dir / "progress.db.corrupt"));
    EXPECT_EQ(prefs->HasKey("gold"), c.goldBack);
    if (c.goldBack) EXPECT_EQ(prefs->GetInt("gold"), 341);
    if (c.allBack) {
        EXPECT_EQ(prefs->RecoveredCount(), 301);
        EXPECT_EQ(prefs->DamagedCount(), 301);
    }
    const std::string notice = prefs->TakeDamageNotice();
    EXPECT_EQ(notice.rfind(c.notice, 0), 0u) << notice;
    if (prefs->RecoveredCount() > 0)
        EXPECT_EQ(notice, "Your saved progress was damaged; " + std::to_string(prefs->RecoveredCount()) + " of " +
                              std::to_string(prefs->DamagedCount()) + " values were recovered");
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::to_string(prefs->RecoveredCount()) + " of " +
                                                  std::to_string(prefs->DamagedCount()) + " values recovered"));
    // What came back was saved at once: it outlives a run that ends before any save of its own.
    const size_t kept = prefs->Rows().size();
    prefs.reset();
    log.ClearCaptured();
    auto again = Open();
    EXPECT_EQ(again->Rows().size(), kept);
    EXPECT_TRUE(again->TakeDamageNotice().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsSalvageTest,
    testing::Values(
        SalvageCase{"GarbageInTheLastPage",
                    [](PrefsTest& t, const fs::path& db) {
                        FillWithGoldFirst(t);
                        std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
                        const auto size = static_cast<std::streamoff>(fs::file_size(db));
                        f.seekp(size - 4096 + 8);
                        f << std::string(3000, '\xff');
                    },
                    true, false, "Your saved progress was damaged; "},
        SalvageCase{"AForeignJournalBesideAGoodFile",
                    [](PrefsTest& t, const fs::path& db) {
                        FillWithGoldFirst(t);
                        // Another save's journal, left by a copy that was killed before its checkpoint: a few
                        // pages of another tree over this file's.
                        const fs::path good = db.string() + ".good";
                        fs::rename(db, good);
                        {
                            auto other = t.Open();
                            for (int i = 0; i < 400; ++i) other->SetString("other" + std::to_string(i), "x");
                            other->Save();
                        }
                        t.KilledAfter([](Prefs& other) {
                            other.SetString("other7", std::string(300, 'y'));
                            other.Save();
                        });
                        ASSERT_TRUE(fs::exists(db.string() + "-wal"));
                        fs::remove(db);
                        fs::remove(db.string() + "-shm");
                        fs::rename(good, db);
                    },
                    true, true, "Your saved progress was damaged; 301 of 301 values were recovered"},
        SalvageCase{"NotADatabase", [](PrefsTest& t, const fs::path& db) { t.WriteBytes(db, 8192, 5); }, false,
                    false, "Your saved progress was damaged; none of its values could be recovered"},
        SalvageCase{"AFifo",
                    [](PrefsTest&, const fs::path& db) {
                        fs::create_directories(db.parent_path());
                        ASSERT_EQ(::mkfifo(db.c_str(), 0644), 0);
                    },
                    false, false, "Your saved progress was damaged; none of its values could be recovered"}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDamagedTest,
    testing::Values(DamagedCase{"RandomBytesWithJournal",
                                [](PrefsTest& t, const fs::path& db) {
                                    t.WriteBytes(db, 8192, 1);
                                    t.WriteBytes(db.string() + "-wal", 4096, 2);
                                }},
                    DamagedCase{"RandomBytesWithRollbackJournal",
                                [](PrefsTest& t, const fs::path& db) {
                                    t.WriteBytes(db, 8192, 3);
                                    t.WriteBytes(db.string() + "-journal", 4096, 4);
                                }},
                    DamagedCase{"Truncated", FillAndTruncate},
                    DamagedCase{"WrongColumns",
                                [](PrefsTest& t, const fs::path& db) {
                                    fs::create_directories(db.parent_path());
                                    // A sound SQLite file, but its table lacks the expected
                                    // columns. Damage is thus judged by the layout as well as by
                                    // whether SQLite can read the file.
                                    t.Sql(
                                        "CREATE TABLE prefs(k TEXT, v INTEGER); INSERT INTO prefs VALUES('gold', 9);");
                                }},
                    DamagedCase{
                        "PrefsIsAView",
                        [](PrefsTest& t, const fs::path& db) {
                            fs::create_directories(db.parent_path());
                            // The view offers the right column names and a readable row, so a
                            // check of the names alone would accept it, yet SQLite does not allow
                            // inserting into a plain view.
                            t.Sql("CREATE VIEW prefs AS SELECT 'gold' AS key, 9 AS int_value, NULL AS text_value;");
                        }}),
    testing_support::CaseName());

void FillAndTruncate(PrefsTest& test, const fs::path& db) {
    {
        auto prefs = test.Open();
        // 300 values of 100 bytes make at least 30,000 bytes, so halving the file below cuts away
        // many pages of content, not just unused space at its end.
        for (int i = 0; i < 300; ++i) prefs->SetString("key" + std::to_string(i), std::string(100, 'v'));
        prefs->SetInt("gold", 5);
        prefs->Save();
    }
    // The store was closed with the block above, so its log must be folded in and gone. A
    // remaining log could supply the pages that the cut removes, and the file would not count as
    // damaged.
    ASSERT_FALSE(fs::exists(db.string() + "-wal"));
    fs::resize_file(db, fs::file_size(db) / 2);
}

TEST_F(PrefsTest, ASecondDamagedFileGetsTheNextFreeName) {
    WriteBytes(Db(), 5000, 7);
    // Opening sets the 5000 random bytes aside as progress.db.corrupt. The temporary store closes
    // right away, leaving a fresh progress.db that the next lines overwrite with a second damaged
    // file.
    Open();
    const std::string second = "second damaged file";
    std::ofstream(Db(), std::ios::binary | std::ios::trunc) << second;
    std::ofstream(dir / "progress.db-shm", std::ios::binary) << "shm";
    log.ClearCaptured();

    auto prefs = Open();
    EXPECT_TRUE(prefs->IsPersistent());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "set aside as " + Db().string() + ".corrupt.1,"));
    EXPECT_EQ(ReadFile(dir / "progress.db.corrupt.1"), second);
    // The number comes before the companion suffix, so "corrupt.1" and "corrupt.1-shm" still form
    // a matching pair of file names.
    EXPECT_EQ(ReadFile(dir / "progress.db.corrupt.1-shm"), "shm");
    // The first file keeps its name and its 5000 bytes; a second one must not overwrite it.
    EXPECT_EQ(fs::file_size(dir / "progress.db.corrupt"), 5000u);
}

TEST_F(PrefsTest, AnUnusableSaveFolderPlaysOnInMemory) {
    fs::create_directories(dir);
    // A regular file stands where a parent folder is needed, so the save folder cannot be created
    // whatever rights the user has, root included.
    std::ofstream(dir / "file") << "not a folder";
    Prefs prefs(log, (dir / "file" / "saves").string());
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_EQ(prefs.Path(), "");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "in memory only"));

    prefs.SetInt("gold", 30);
    prefs.SetString("leaderboard", "[]");
    // Repeated saves without a file are accepted quietly, so the error count stays at the one line
    // logged on opening.
    for (int i = 0; i < 5; ++i) prefs.Save();
    prefs.Checkpoint();
    EXPECT_EQ(prefs.GetInt("gold"), 30);
    EXPECT_EQ(prefs.GetString("leaderboard"), "[]");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);  // no line per save
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, AnEmptySaveFolderMeansMemoryOnly) {
    Prefs prefs(log, "");
    EXPECT_FALSE(prefs.IsPersistent());
    prefs.SetInt("gold", 2);
    prefs.Save();
    EXPECT_EQ(prefs.GetInt("gold"), 2);
    // An empty folder name is a deliberate choice of memory only, so unlike an unusable folder it
    // logs nothing.
    EXPECT_TRUE(log.Captured().empty());
}

}  // namespace

namespace {

// A store first made by a player's sqlite3 shell is in the rollback-journal mode; the game moves it to its
// write-ahead log and closes it cleanly, with every save in the main file and no warning.
TEST_F(PrefsTest, AStoreMadeByAToolOpensSavesAndClosesCleanly) {
    fs::create_directories(dir);
    // The CHECK demands that exactly one value column is filled. For (500, NULL) the two tests
    // give 0 and 1, which differ, so the row is accepted; with both or neither filled they are
    // equal and the row is refused.
    Sql("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT, "
        "CHECK ((int_value IS NULL) <> (text_value IS NULL)));"
        "INSERT INTO prefs VALUES ('gold', 500, NULL);");
    Open();  // a visit that saves nothing
    {
        auto prefs = Open();
        EXPECT_EQ(prefs->GetInt("gold"), 500);
        prefs->SetInt("gold", 520);
        prefs->Save();
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Either no log file or an empty one is accepted; what matters is that no save is left outside
    // the main file.
    EXPECT_FALSE(fs::exists(dir / "progress.db-wal") && fs::file_size(dir / "progress.db-wal") > 0);
    EXPECT_EQ(Open()->GetInt("gold"), 520);
}

}  // namespace

namespace {

// How a save that cannot be written comes about.
struct ReadOnlyCase {
    const char* name;
    bool journalLeftOver;  // the last run was killed after a save, so that save lives only in the -wal file
    bool rollbackMode;     // the file was made by a tool in the rollback-journal mode
    bool folderWritable;   // only the files themselves are read-only
    bool filesWritable;    // only the folder is read-only
};

class PrefsReadOnlyTest : public PrefsTest, public testing::WithParamInterface<ReadOnlyCase> {
public:
    void TearDown() override {
        // A folder without write permission would not let its entries be deleted, so the owner's
        // rights are restored before the base class removes it. The error_code overload keeps a
        // failure here from throwing.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        PrefsTest::TearDown();
    }
};

// Opens the store in a child process that cannot write the save folder (or file) and describes what it saw. Root
// writes anywhere, so under root the child gives up its rights first.
std::string OpenUnwritable(const fs::path& dir, bool folderWritable, bool filesWritable) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Under root the files change hands too, so the child that has given up root still owns
        // what it opens and the permission bits set here decide what it may do.
        if (root && ::chown(entry.path().c_str(), kNobody, kNobody) != 0) return "cannot chown";
        if (!filesWritable)
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    if (root && ::chown(dir.c_str(), folderWritable ? kNobody : 0, folderWritable ? kNobody : 0) != 0)
        return "cannot chown";
    // Read and execute rights remain, so the child can still list the folder and open its files
    // but cannot create, rename or delete any, including SQLite's journal files.
    if (!folderWritable)
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string seen;
        // The group has to be dropped first: once setuid has given up root, the process no longer
        // has the right to change its group.
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            seen = "cannot drop root";
        } else {
            engine::Log log;
            log.SetEcho(false);
            log.SetCapture(true);
            Prefs prefs(log, dir.string());
            // Raises the stored 500 to 501 in memory. The report then shows both that the file was
            // read and that play goes on without saving.
            prefs.SetInt("gold", prefs.GetInt("gold") + 1);  // played on in memory
            prefs.Save();
            prefs.Checkpoint();
            // Two calls in a row show that the notice is handed out once; the expected "notices
            // 10" is true followed by false.
            const bool first = prefs.TakeUnsavedNotice(), second = prefs.TakeUnsavedNotice();
            seen = "gold " + std::to_string(prefs.GetInt("gold")) + ", level " +
                   std::to_string(prefs.GetInt("NextLevelIndex")) + ", board " + prefs.GetString("leaderboard") +
                   ", read-only " + std::to_string(prefs.IsReadOnly()) + ", saves " +
                   std::to_string(prefs.IsPersistent()) + ", notices " + std::to_string(first) +
                   std::to_string(second) + ", errors " + std::to_string(log.Count(LogLevel::Error)) +
                   ", warnings " + std::to_string(log.Count(LogLevel::Warning)) + ", says " +
                   (log.Contains(LogLevel::Error, "progress is read from it but will not be saved") ? "so" : "no");
        }
        // The report goes back through the pipe because the child's memory is not shared with the
        // parent. _exit then ends the child without running the test program's exit handlers or
        // destructors a second time.
        const ssize_t written = ::write(pipeFds[1], seen.data(), seen.size());
        ::_exit(written == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string seen;
    char buffer[512];
    // read returns 0 once every write end of the pipe is closed, which is why the parent closes
    // its own copy before this loop; otherwise it would wait forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return seen;
}

}  // namespace

TEST_P(PrefsReadOnlyTest, IsReadInFullAndPlaysOnInMemoryWithOneLineAndOneNotice) {
    const ReadOnlyCase& c = GetParam();
    fs::create_directories(dir);
    if (c.rollbackMode) {
        Sql("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT, "
            "CHECK ((int_value IS NULL) <> (text_value IS NULL)));"
            "INSERT INTO prefs VALUES ('gold', 500, NULL), ('NextLevelIndex', 12, NULL), ('leaderboard', NULL, '[]');");
    } else {
        auto prefs = Open();
        prefs->SetInt("gold", 500);
        prefs->SetInt("NextLevelIndex", 12);
        prefs->SetString("leaderboard", "[]");
        prefs->Save();
    }
    if (c.journalLeftOver) {
        // Adds a save that exists only in the -wal file. The expected level becomes 13, so a
        // reader that ignored the log would report 12 and fail.
        KilledAfter([](Prefs& prefs) {
            prefs.SetInt("NextLevelIndex", 13);
            prefs.Save();
        });
        ASSERT_TRUE(fs::exists(dir / "progress.db-wal"));
    }
    // Taken after all preparation and before the read-only opening, so any difference at the end
    // comes from that opening.
    const std::string before = ReadFile(Db());
    const std::string level = c.journalLeftOver ? "13" : "12";

    const std::string seen = OpenUnwritable(dir, c.folderWritable, c.filesWritable);
    // Some environments do not let root hand over files or give up its rights, and then the
    // read-only state cannot be set up. Other failure texts fall through and fail the comparison
    // below.
    if (seen == "cannot drop root" || seen == "cannot chown") GTEST_SKIP() << seen;
    EXPECT_EQ(seen, "gold 501, level " + level +
                        ", board [], read-only 1, saves 0, notices 10, errors 1, warnings 0, says so");
    EXPECT_TRUE(ReadFile(Db()) == before);  // the file is left as it was
}

// The flags follow the order of the struct's fields. The leftover-journal case locks both the
// folder and the files, while the others lock just one of the two.
INSTANTIATE_TEST_SUITE_P(Stores, PrefsReadOnlyTest,
                         testing::Values(ReadOnlyCase{"MadeByTheGameInAReadOnlyFolder", false, false, false, true},
                                         ReadOnlyCase{"WithASaveStillInItsJournal", true, false, false, false},
                                         ReadOnlyCase{"MadeByAToolInAReadOnlyFolder", false, true, false, true},
                                         ReadOnlyCase{"ReadOnlyFileInAWritableFolder", false, false, true, false}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, AnUnusableSaveFolderGivesTheNoticeOnceAndMemoryOnlyByChoiceNever) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "not a folder";
    Prefs unusable(log, (dir / "file" / "saves").string());
    // Read-only describes a store whose contents could be read; here nothing could be opened, yet
    // the player still gets the one notice that progress is not kept.
    EXPECT_FALSE(unusable.IsReadOnly());
    EXPECT_TRUE(unusable.TakeUnsavedNotice());
    EXPECT_FALSE(unusable.TakeUnsavedNotice());
    Prefs memory(log, "");
    EXPECT_FALSE(memory.TakeUnsavedNotice());
    EXPECT_FALSE(Open()->TakeUnsavedNotice());
}
