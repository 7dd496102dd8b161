// SPDX-License-Identifier: MIT
#pragma once
// Where a player's files go. The progress (progress.db) is data the player would miss, so it lives in
// $XDG_DATA_HOME/deckguard; the window's place (window.json) and the analytics queue (analytics.jsonl) are state,
// in $XDG_STATE_HOME/deckguard. --save-dir DIR keeps all of them in DIR. Older versions kept the state files
// beside the progress: they are moved once, losing nothing.
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Log;
}

namespace app {

struct SaveFolders {
    std::string progress;  // progress.db
    std::string state;     // window.json, analytics.jsonl
};

/// Reads an environment variable; null when it is not set.
using Environment = std::function<const char*(const char*)>;

/// The folders for --save-dir (both the same; empty when not given) or from the environment: an XDG variable
/// counts only when it holds an absolute path, else the default under HOME, which must be a folder that exists.
/// None, with why in error, when there is no place for them.
std::optional<SaveFolders> ChooseSaveFolders(const std::string& saveDir, const Environment& env, std::string& error);

/// Moves window.json and analytics.jsonl from the progress folder to the state folder. A state file already there
/// wins for the window's place when it is the newer; the old analytics lines are added before the newer ones.
/// A file that cannot be moved stays where it is (logged).
void MoveOldStateFiles(const SaveFolders& folders, engine::Log& log);

}  // namespace app
