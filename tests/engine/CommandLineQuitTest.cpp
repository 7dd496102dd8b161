// SPDX-License-Identifier: MIT
// How the program ends: a SIGTERM, SIGINT or SIGHUP saves and exits 0 in a window and headless, and the files a run uses
// only late (the screenshot's folder, the font) are refused with exit 2 before the first frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/Quitting.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the game with these options (no window pops up: SDL draws offscreen) and waits until the lobby has
// started (the store must hold "NextLevelIndex" 7).
pid_t StartTheLobby(const std::string& options, const fs::path& log) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // In the sanitizer build the offscreen video driver's own allocations at exit would be reported as leaks
        // and turn the exit code to 1; the exit code is what this test reads.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        const std::string command = "exec " + std::string(DECKGUARD_BINARY) + " " + options + " --log " +
                                    log.string() + " >/dev/null 2>&1";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadText(log).find("Current Level: 7") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return child;
}

// Starts the lobby, sends the signal and returns how the program ended.
int SignalOnceTheLobbyRuns(const std::string& options, const fs::path& log, int signal) {
    const pid_t child = StartTheLobby(options, log);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CommandLine, TermIntAndHangUpRunTheQuitTimeSaveAndExitZero) {
    // The probe key is written only by the quit-time save, so it is in the store only when that save ran; a
    // SIGKILL, which no program can answer, shows that nothing else commits it.
    const int kKilled = 128 + SIGKILL;
    for (const bool windowed : {false, true}) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(std::string(windowed ? "window, " : "headless, ") + strsignal(signal));
            const std::string save = testing_support::TempDir("save");
            {
                engine::Log log;
                log.SetEcho(false);
                engine::Prefs prefs(log, save);
                prefs.SetInt("NextLevelIndex", 7);  // the lobby logs "Current Level: 7" once it runs
                prefs.Save();
            }
            const std::string options = std::string(windowed ? "" : "--headless ") +
                                        "--scene Lobby --frames 100000000 --quit-probe QuitProbe --save-dir " + save;
            EXPECT_EQ(SignalOnceTheLobbyRuns(options, fs::path(save) / "run.log", signal),
                      signal == SIGKILL ? kKilled : 0);
            engine::Log log;
            log.SetEcho(false);
            engine::Prefs prefs(log, save);
            EXPECT_EQ(prefs.HasKey("QuitProbe"), signal != SIGKILL);
            EXPECT_EQ(prefs.GetInt("NextLevelIndex"), 7);
        }
    }
}

TEST(CommandLine, AQuitSignalWhileStartingEndsTheStartAndInTheLoopAsksTheLoopToQuit) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Still starting (a file being read, say): the first signal ends the program as the signal means.
        pid_t child = ::fork();
        if (child == 0) {
            app::CatchQuitSignals();
            std::raise(signal);
            ::_exit(app::QuitSignalled() ? 3 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // In the frame loop: the first one only asks the loop to quit (with the quit save)...
        for (const int signals : {1, 2}) {
            child = ::fork();
            if (child == 0) {
                app::CatchQuitSignals();
                app::SetFrameLoopRunning(true);
                for (int i = 0; i < signals; ++i) std::raise(signal);
                ::_exit(app::QuitSignalled() ? 3 : 4);
            }
            ::waitpid(child, &status, 0);
            if (signals == 1) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
            // ... and a second one ends a run that does not answer.
            else EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        }
    }
}

TEST(CommandLine, OneCopyAtATimeUsesASaveFolderAndAKilledCopyLeavesNoLock) {
    const std::string save = testing_support::TempDir("save");
    {
        engine::Log log;
        log.SetEcho(false);
        engine::Prefs prefs(log, save);
        prefs.SetInt("NextLevelIndex", 7);
        prefs.Save();
    }
    const std::string second = std::string(DECKGUARD_BINARY) + " --headless --scene Lobby --frames 5 --save-dir " + save;
    const pid_t first = StartTheLobby("--headless --scene Lobby --frames 100000000 --save-dir " + save,
                                      fs::path(save) / "run.log");
    std::string out;
    EXPECT_EQ(testing_support::RunCommand(second + " --quit-probe SecondCopy", &out), 1);
    EXPECT_EQ(out, "deckguard: another copy of the game is using the save folder " + save + "\n");
    ::kill(first, SIGKILL);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    {
        engine::Log log;
        log.SetEcho(false);
        EXPECT_FALSE(engine::Prefs(log, save).HasKey("SecondCopy")) << "the second copy wrote the save";
    }
    // The kernel dropped the killed copy's lock: the next run plays and saves.
    EXPECT_EQ(testing_support::RunCommand(second + " --quit-probe SecondCopy", &out), 0) << out;
    engine::Log log;
    log.SetEcho(false);
    EXPECT_TRUE(engine::Prefs(log, save).HasKey("SecondCopy"));
}

TEST(CommandLine, TheLogFileHasTheLinesOfTheStoresOpening) {
    const std::string save = testing_support::TempDir("save");
    std::ofstream(fs::path(save) / "progress.db") << std::string(5000, 'x');
    const fs::path log = fs::path(save) / "run.log";
    std::string out;
    EXPECT_EQ(testing_support::RunCommand(std::string(DECKGUARD_BINARY) + " --headless --scene Lobby --frames 5 --save-dir " +
                                              save + " --log " + log.string(),
                                          &out),
              0);
    EXPECT_NE(ReadText(log).find("ERROR [Prefs] " + save + "/progress.db is damaged"), std::string::npos) << out;
}

TEST(CommandLine, AMissingScreenshotFolderOrABadFontStopsBeforeTheFirstFrame) {
    const std::string dir = testing_support::TempDir("late");
    std::ofstream(fs::path(dir) / "notafont.ttf") << "not a font";
    struct Case {
        std::string options;
        std::string named;  // the path the one line names
    };
    const Case cases[] = {
        {"--screenshot " + dir + "/missing/shot.png", dir + "/missing/shot.png"},
        {"--screenshot " + dir, dir},  // a folder, not a file
        {"--font " + dir + "/nofont.ttf", dir + "/nofont.ttf"},
        {"--font " + dir + "/notafont.ttf", dir + "/notafont.ttf"},
        {"--font " + dir + "/fifo.ttf", dir + "/fifo.ttf"},          // would be read for good
        {"--screenshot " + dir + "/fifo.png", dir + "/fifo.png"},    // would be written for good
        {"--log " + dir + "/fifo.log", dir + "/fifo.log"},           // nobody reads it
    };
    ::mkfifo((dir + "/fifo.ttf").c_str(), 0644);
    ::mkfifo((dir + "/fifo.png").c_str(), 0644);
    ::mkfifo((dir + "/fifo.log").c_str(), 0644);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string save = dir + "/save";
        std::string out;
        // A run of 100 million frames would take minutes: stopping at once shows the check comes first.
        EXPECT_EQ(testing_support::RunCommand(std::string(DECKGUARD_BINARY) + " --headless --frames 100000000 " +
                                                  c.options + " --save-dir " + save,
                                              &out),
                  2);
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_FALSE(fs::exists(save)) << "nothing ran";
    }
}
