// SPDX-License-Identifier: MIT
#pragma once
// The window's place between runs, kept in a small file of its own beside the saved progress ("window.json"), so
// the progress store holds only the game's own keys.
#include <optional>
#include <string>

#include "engine/render/WindowPlace.h"

namespace engine {
class Log;
}

namespace app {

/// The settings file in a save folder.
std::string WindowSettingsPath(const std::string& saveDir);

/// The remembered place; none when there is no file yet, or it cannot be read or makes no sense (logged, and the
/// window opens as on a first start).
std::optional<engine::WindowPlace> LoadWindowPlace(const std::string& saveDir, engine::Log& log);

/// Writes the place (through a temporary file and a rename, so a cut-off write never leaves half a file); false,
/// logged, when the folder cannot be written.
bool SaveWindowPlace(const std::string& saveDir, const engine::WindowPlace& place, engine::Log& log);

}  // namespace app
