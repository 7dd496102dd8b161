// SPDX-License-Identifier: MIT
#include "app/Quitting.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace app {

namespace {

volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t loopRunning = 0;

extern "C" void OnQuitSignal(int signal) {
    if (quitSignal != 0 || loopRunning == 0) {
        // Asked twice (the loop did not get there), or before the frame loop reads the flag (still starting, or
        // already past the quit-time save): stop the way the signal means.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    quitSignal = signal;
}

}  // namespace

void CatchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal ends the run like a quit: the progress is saved on the way out.
    sigaction(SIGHUP, &action, nullptr);
}

void SetFrameLoopRunning(bool running) { loopRunning = running ? 1 : 0; }

bool QuitSignalled() { return quitSignal != 0; }

std::string ScreenshotPathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path);
    if (fs::is_directory(file, ec)) return path + " is a folder";
    // Writing into a FIFO at exit would wait for a reader for good.
    if (const fs::file_status s = fs::status(file, ec); fs::exists(s) && !fs::is_regular_file(s))
        return path + " is not a regular file";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0) return "the folder " + folder.string() + " cannot be written";
    return {};
}

}  // namespace app
