// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "tests/support/Harness.h"

using namespace testing_support;

// Checks where log lines go and where the program looks for its data. A line written to a Log can
// reach the terminal, a file and an in-memory capture, and the level set for the terminal filters
// that output alone. One test runs the built program to see the same split through its
// command-line options. The data folder test adds folders step by step, so each of its checks
// depends on the ones created before it.
TEST(Log, CapturesLinesWithTheirLevel) {
    engine::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    log.Info("hello");
    log.Error("[LobbyManager] broken");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "broken"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "broken"));
    EXPECT_EQ(log.Count(engine::LogLevel::Info), 1);
}

TEST(Log, TheTerminalShowsFromItsLevelUpTheFileAndTheCaptureEverything) {
    const std::string file = TempDir("log") + "/run.log";
    engine::Log log;
    log.SetCapture(true);
    ASSERT_TRUE(log.OpenFile(file));
    log.SetEchoLevel(engine::LogLevel::Warning);
    testing::internal::CaptureStderr();
    log.Info("Wawe 1 1");
    log.Warning("[Prefs] slow disk");
    log.Error("[LobbyManager] broken");
    // This call also ends the capture, so it has to come before the checks for their own messages
    // to reach the terminal.
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal, "WARNING [Prefs] slow disk\nERROR [LobbyManager] broken\n");
    // The log is still open here, so each line must be flushed to the file as it is written, not
    // when the log closes.
    EXPECT_EQ(ReadTextFile(file), "INFO Wawe 1 1\nWARNING [Prefs] slow disk\nERROR [LobbyManager] broken\n");
    EXPECT_EQ(log.Captured().size(), 3u);
}

// The program's terminal: quiet by default, everything with --verbose; --log always gets everything.
TEST(Log, TheProgramsTerminalIsQuietUnlessVerbose) {
    struct Case {
        const char* options;
        bool terminalHasInfo;
    };
    for (const Case& c : {Case{"", false}, Case{"--verbose", true}}) {
        const std::string dir = TempDir("save");
        const std::string file = dir + "/run.log";
        std::string out;
        ASSERT_EQ(RunCommand(std::string(DECKGUARD_BINARY) + " --headless --scene Lobby --frames 5 --save-dir " + dir +
                                 " --log " + file + " " + c.options,
                             &out),
                  0)
            << out;
        // The trailing space matches the level prefix of a line, as in "INFO Wawe 1 1".
        EXPECT_EQ(out.find("INFO ") != std::string::npos, c.terminalHasInfo) << c.options << ": " << out;
        EXPECT_NE(ReadTextFile(file).find("INFO Current Level: 0"), std::string::npos) << c.options;
    }
}

TEST(DataFolder, AnInstalledProgramFindsTheDataBesideIt) {
    namespace fs = std::filesystem;
    const fs::path prefix = TempDir("prefix");
    fs::create_directories(prefix / "bin");
    // An empty file is enough, since the lookup works from the program's path and never runs it.
    WriteTextFile((prefix / "bin" / "deckguard").string(), "");
    EXPECT_EQ(engine::InstalledDataDir(prefix / "bin" / "deckguard"), "") << "a build tree has no data beside it";
    EXPECT_EQ(engine::BuildTreeDataDir(prefix / "bin" / "deckguard"), "");
    // Folding any ".." steps makes the text comparable with the paths the lookup returns.
    const fs::path installed = (prefix / "bin" / engine::InstalledDataPath()).lexically_normal();
    EXPECT_EQ(engine::FindDataDir(prefix / "bin" / "deckguard"), installed.string())
        << "with no data anywhere the error names the installed place";
    // With only this folder present the lookup falls back to it; once the installed one exists as
    // well, that one wins.
    fs::create_directories(prefix / "bin" / "data");
    EXPECT_EQ(engine::FindDataDir(prefix / "bin" / "deckguard"), (prefix / "bin" / "data").string());
    fs::create_directories(installed);
    EXPECT_EQ(engine::InstalledDataDir(prefix / "bin" / "deckguard"), installed.string());
    EXPECT_EQ(engine::FindDataDir(prefix / "bin" / "deckguard"), installed.string()) << "the installed data comes first";
    EXPECT_EQ(engine::InstalledDataDir(""), "");
    // The tests themselves run from the build tree, which links the source tree's data beside them.
    EXPECT_EQ(engine::InstalledDataDir(engine::ProgramFile()), "");
    EXPECT_FALSE(engine::ProgramFile().empty());
    // Both sides are resolved to real paths, because the same folder is reached here under two
    // different names.
    EXPECT_EQ(fs::canonical(engine::FindDataDir(engine::ProgramFile())), fs::canonical(DECKGUARD_DATA_DIR));
}
