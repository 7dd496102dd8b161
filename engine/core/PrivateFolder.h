// SPDX-License-Identifier: MIT
#pragma once
// Folders the game keeps a player's files in (progress, the window's place, the analytics) are the player's
// alone: whatever of such a folder's path is missing is made readable by its owner only (0700), as the XDG base
// directory rules ask. Folders that are already there are left as they are.
#include <string>
#include <system_error>

namespace engine {

/// Makes dir and any missing folder above it, each with mode 0700. True when dir is a folder afterwards; false,
/// with ec saying why, when it cannot be made or something else is in its place.
bool MakePrivateFolder(const std::string& dir, std::error_code& ec);

}  // namespace engine
