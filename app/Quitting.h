// SPDX-License-Identifier: MIT
#pragma once
// How a run ends well: SIGTERM, SIGINT and SIGHUP stop the frame loop so the quit-time save runs and the exit code is 0, and
// what a run writes or reads only late (the screenshot, the font) is checked before the first frame.
#include <string>

namespace app {

/// Routes SIGTERM, SIGINT and SIGHUP (a closed terminal) to a flag the frame loop reads. Called before SDL starts,
/// which then leaves them to us. A second signal ends the program at once, for a run that no longer answers; so
/// does the first one while the frame loop is not running (the start-up, whatever it waits on, and the exit).
void CatchQuitSignals();
/// Tells the signal handler whether the frame loop is there to read the flag.
void SetFrameLoopRunning(bool running);
/// True once one of the quit signals arrived.
bool QuitSignalled();

/// Why a PNG cannot be written at this path (its folder is missing or read-only, or the path is a folder); empty
/// when it can.
std::string ScreenshotPathProblem(const std::string& path);

}  // namespace app
