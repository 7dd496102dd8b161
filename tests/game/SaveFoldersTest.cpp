// SPDX-License-Identifier: MIT
// Where a player's files go: the progress under XDG_DATA_HOME, the window's place and the analytics under
// XDG_STATE_HOME, all in one folder with --save-dir; the old layout is moved once and nothing of it is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "app/SaveFolders.h"
#include "engine/core/Log.h"
#include "engine/core/PrivateFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteTextFile;

// Checks where the program puts a player's files, from a pure choice of paths up to runs of the
// real binary. The table cases feed ChooseSaveFolders a made-up environment, so they never depend
// on the variables of the machine. The next two tests work on real temp folders, one for the
// rights of new folders and one for moving the old layout in a fixed sequence of steps that build
// on each other. The last two start the program and judge it by exit status, output and files left
// behind. Permission checks go through one helper that gives 0 when stat fails, so a missing
// folder cannot pass for 0700.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

// One row of the table: the inputs of a choice and either the two folders expected or a part of
// the error. A non-empty error marks the row as a refusal, and its progress and state are then not
// looked at.
struct FolderCase {
    std::string name;
    std::string saveDir;
    std::map<std::string, std::string> env;  // "@" stands for an existing temp folder
    std::string progress, state, error;      // expected ("@" again); error: a part of it
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ChooseSaveFoldersCase : public testing::TestWithParam<FolderCase> {};

TEST_P(ChooseSaveFoldersCase, PicksTheFoldersOrSaysWhyNot) {
    const FolderCase& c = GetParam();
    const std::string home = TempDir("home");
    // Puts the temp folder in place of the first "@" only; a string without one comes back
    // unchanged, so absolute paths like "/d" pass through.
    auto fill = [&](std::string s) {
        if (const size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, home);
        return s;
    };
    std::map<std::string, std::string> env;
    for (const auto& [k, v] : c.env) env[k] = fill(v);
    // Stands in for getenv: null for a variable that is not set. The pointers lead into env's own
    // strings, so env must stay unchanged and alive until the choice is made.
    const app::Environment lookup = [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    std::string error;
    const auto folders = app::ChooseSaveFolders(c.saveDir, lookup, error);
    // A refusal has to give no folders as well as the reason; there is nothing to dereference
    // afterwards, so the case ends here.
    if (!c.error.empty()) {
        EXPECT_FALSE(folders);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(folders) << error;
    EXPECT_EQ(folders->progress, fill(c.progress));
    EXPECT_EQ(folders->state, fill(c.state));
}

// Each XDG variable is judged alone: a relative one is passed over for the HOME default, and an
// absolute one needs no HOME for its own folder. With only XDG_DATA_HOME set the state folder
// still needs HOME, so the whole choice fails rather than giving half an answer.
INSTANTIATE_TEST_SUITE_P(SaveFolders, ChooseSaveFoldersCase, testing::Values(
    FolderCase{"save_dir_holds_everything", "/x/save", {}, "/x/save", "/x/save", ""},
    FolderCase{"home_defaults", "", {{"HOME", "@"}}, "@/.local/share/deckguard", "@/.local/state/deckguard", ""},
    FolderCase{"absolute_xdg_folders", "", {{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}},
               "/d/deckguard", "/s/deckguard", ""},
    FolderCase{"relative_xdg_ignored", "", {{"HOME", "@"}, {"XDG_DATA_HOME", "rel/data"}, {"XDG_STATE_HOME", "st"}},
               "@/.local/share/deckguard", "@/.local/state/deckguard", ""},
    FolderCase{"one_xdg_folder_the_other_from_home", "", {{"HOME", "@"}, {"XDG_STATE_HOME", "/s"}},
               "@/.local/share/deckguard", "/s/deckguard", ""},
    FolderCase{"no_home", "", {}, "", "", "HOME is not set (give --save-dir DIR)"},
    FolderCase{"no_home_and_only_the_data_folder", "", {{"XDG_DATA_HOME", "/d"}}, "", "", "HOME is not set"},
    FolderCase{"home_that_is_not_there", "", {{"HOME", "@/gone"}}, "", "", "is not a folder (give --save-dir DIR)"}),
    testing_support::CaseName());

TEST(SaveFolders, MissingFoldersAreMadeForTheOwnerAloneAndOthersAreLeftAsTheyAre) {
    const fs::path root = TempDir("private");
    fs::create_directories(root / "open");
    // Set outright because the umask may have narrowed the mode at creation, and the check below
    // needs exactly 0755.
    fs::permissions(root / "open", fs::perms(0755));
    std::error_code ec;
    // Two levels are missing here, so the 0700 checks cover the folder in between as well as the
    // last one.
    ASSERT_TRUE(engine::MakePrivateFolder((root / "open" / "a" / "b").string(), ec)) << ec.message();
    EXPECT_EQ(Mode(root / "open"), 0755u);
    EXPECT_EQ(Mode(root / "open" / "a"), 0700u);
    EXPECT_EQ(Mode(root / "open" / "a" / "b"), 0700u);
    // A plain file in the way has to be reported as a failure, both as the folder itself and as a
    // parent of it.
    WriteTextFile((root / "file").string(), "x");
    EXPECT_FALSE(engine::MakePrivateFolder((root / "file").string(), ec));
    EXPECT_FALSE(engine::MakePrivateFolder((root / "file" / "below").string(), ec));
}

TEST(SaveFolders, TheOldLayoutIsMovedOnceAndNothingIsLost) {
    const fs::path root = TempDir("move");
    // The state folder lies two levels below the root and neither level exists yet, so the move
    // has to make both; the mode of the upper one is checked after it.
    const app::SaveFolders folders{(root / "data").string(), (root / "state" / "deckguard").string()};
    engine::Log log;
    log.SetEcho(false);
    fs::create_directories(folders.progress);
    WriteTextFile(folders.progress + "/window.json", "{\"old\":1}\n");
    WriteTextFile(folders.progress + "/analytics.jsonl", "{\"event\":\"a\"}\n{\"event\":\"b\"}");  // cut short
    // Not one of the state files, so it has to stay in the progress folder with its content.
    WriteTextFile(folders.progress + "/progress.db", "kept");
    app::MoveOldStateFiles(folders, log);
    EXPECT_EQ(ReadTextFile(folders.state + "/window.json"), "{\"old\":1}\n");
    EXPECT_EQ(ReadTextFile(folders.state + "/analytics.jsonl"), "{\"event\":\"a\"}\n{\"event\":\"b\"}");
    EXPECT_FALSE(fs::exists(folders.progress + "/window.json"));
    EXPECT_FALSE(fs::exists(folders.progress + "/analytics.jsonl"));
    EXPECT_EQ(ReadTextFile(folders.progress + "/progress.db"), "kept");
    EXPECT_EQ(Mode(root / "state"), 0700u);

    // An older version ran again since: its events join the newer ones first, and its window place, being older
    // than the one in the state folder, goes.
    WriteTextFile(folders.progress + "/analytics.jsonl", "{\"event\":\"c\"}\n");
    WriteTextFile(folders.progress + "/window.json", "{\"older\":1}\n");
    // An hour's difference makes the age comparison certain, whatever the file system's time
    // resolution or the speed of the test.
    fs::last_write_time(folders.progress + "/window.json",
                        fs::last_write_time(folders.state + "/window.json") - std::chrono::hours(1));
    app::MoveOldStateFiles(folders, log);
    EXPECT_EQ(ReadTextFile(folders.state + "/analytics.jsonl"),
              "{\"event\":\"c\"}\n{\"event\":\"a\"}\n{\"event\":\"b\"}");
    EXPECT_EQ(ReadTextFile(folders.state + "/window.json"), "{\"old\":1}\n");
    EXPECT_FALSE(fs::exists(folders.progress + "/window.json"));

    // One folder for everything (--save-dir): nothing moves.
    WriteTextFile(folders.progress + "/window.json", "{\"here\":1}\n");
    // Source and target are the same path here; a move that took the file for a stale copy of
    // itself would delete the player's only one.
    app::MoveOldStateFiles({folders.progress, folders.progress}, log);
    EXPECT_EQ(ReadTextFile(folders.progress + "/window.json"), "{\"here\":1}\n");
}

TEST(SaveFolders, TheProgramKeepsProgressAndStateApartAndNeedsAHome) {
    const fs::path home = TempDir("xdg-home");
    // The default progress folder under HOME, which is also where the old layout kept its
    // analytics; the XDG variables are unset in the run so that this default applies.
    const fs::path old = home / ".local" / "share" / "deckguard";
    fs::create_directories(old);
    WriteTextFile((old / "analytics.jsonl").string(), "{\"event\":\"game_started\",\"level\":0,\"time\":\"old\"}\n");
    const std::string run = "env -u XDG_DATA_HOME -u XDG_STATE_HOME HOME=" + home.string() + " " +
                            DECKGUARD_BINARY + " --headless --scene Lobby --frames 30";
    std::string out;
    ASSERT_EQ(RunCommand(run, &out), 0) << out;
    EXPECT_TRUE(fs::exists(old / "progress.db"));
    EXPECT_FALSE(fs::exists(old / "analytics.jsonl"));
    const std::string events = ReadTextFile((home / ".local" / "state" / "deckguard" / "analytics.jsonl").string());
    // A search from the end limited to position 0 is a starts-with test: the old event must come
    // first, byte for byte.
    EXPECT_EQ(events.rfind("{\"event\":\"game_started\",\"level\":0,\"time\":\"old\"}\n", 0), 0u) << events;
    // The old line's own "game_started" begins at offset 10, so a search from 20 skips it and can
    // only find a later event.
    EXPECT_NE(events.find("game_started", 20), std::string::npos) << "the lobby's own event follows: " << events;
    EXPECT_EQ(Mode(home / ".local" / "state"), 0700u);
    EXPECT_EQ(Mode(home / ".local" / "state" / "deckguard"), 0700u);

    EXPECT_EQ(RunCommand("env -u HOME -u XDG_DATA_HOME -u XDG_STATE_HOME " + std::string(DECKGUARD_BINARY) +
                             " --headless --frames 1",
                         &out),
              2);
    // The whole output is compared, so one more line of any kind would fail the test.
    EXPECT_EQ(out, "deckguard: no save folder: HOME is not set (give --save-dir DIR)\n");
    const std::string save = TempDir("xdg-save");
    // With --save-dir the missing HOME no longer matters, and the progress lands directly in that
    // folder.
    EXPECT_EQ(RunCommand("env -u HOME " + std::string(DECKGUARD_BINARY) + " --headless --frames 1 --save-dir " + save,
                         &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(fs::path(save) / "progress.db"));
}

// Started for a window where none can open: SDL would fall back to a driver that draws nowhere.
TEST(SaveFolders, AWindowWithNoDisplayStopsInOneLineAndLeavesTheWindowPlaceAlone) {
    const std::string save = TempDir("nodisplay");
    const std::string place = "{\"x\":10,\"y\":20,\"width\":540,\"height\":960,\"fullscreen\":false}\n";
    WriteTextFile(save + "/window.json", place);
    // Content alone would not show a rewrite with the same values; the write time does.
    const auto before = fs::last_write_time(save + "/window.json");
    // An empty runtime folder (a short path: it holds the Wayland socket's name): the Wayland probe finds no
    // compositor there and says nothing.
    char runtimeName[] = "/tmp/dg-run-XXXXXX";
    // mkdtemp writes the final name over the X's, hence the writable array instead of a string
    // literal.
    ASSERT_NE(::mkdtemp(runtimeName), nullptr);
    const std::string runtime = runtimeName;
    std::string out;
    // SDL_VIDEODRIVER is unset too, since a driver named there would count as asked for, as the
    // second run below shows.
    EXPECT_EQ(RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + runtime + " " +
                             DECKGUARD_BINARY + " --frames 30 --save-dir " + save,
                         &out),
              1);
    EXPECT_EQ(out.rfind("deckguard: no display: DISPLAY and WAYLAND_DISPLAY are not set", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(ReadTextFile(save + "/window.json"), place);
    EXPECT_EQ(fs::last_write_time(save + "/window.json"), before);

    // Asked for by name, the same driver runs the window unseen (as the tests' own windows do).
    EXPECT_EQ(RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                             std::string(DECKGUARD_BINARY) + " --frames 30 --save-dir " + save,
                         &out),
              0)
        << out;
    // This folder was made by hand with mkdtemp, so the test removes it itself.
    fs::remove_all(runtime);
}

}  // namespace
