#pragma once
// How a run ends well: SIGTERM and SIGINT stop the frame loop so the quit-time save runs and the exit code is 0, and
// what a run writes or reads only late (the screenshot, the font) is checked before the first frame.
#include <string>

namespace app {

/// Routes SIGTERM and SIGINT to a flag the frame loop reads. Called before SDL starts, which then leaves them to
/// us. A second signal of either kind ends the program at once, for a run that no longer answers.
void CatchQuitSignals();
/// True once SIGTERM or SIGINT arrived.
bool QuitSignalled();

/// Why a PNG cannot be written at this path (its folder is missing or read-only, or the path is a folder); empty
/// when it can.
std::string ScreenshotPathProblem(const std::string& path);

}  // namespace app
