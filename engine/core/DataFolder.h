// SPDX-License-Identifier: MIT
#pragma once
// Where the program finds its data: an installed program in the folder installed with it (the install layout's
// path from its own folder, chosen when the build was configured), a program in a build tree in the data/ folder
// the build tree keeps beside it (a link to the source tree's). No absolute path is compiled in.
#include <filesystem>
#include <string>

namespace engine {

/// The running program's own file (read from /proc/self/exe); empty where the system does not say.
std::filesystem::path ProgramFile();

/// The install layout's path from the program's folder to its data folder ("../share/deckguard/data").
const char* InstalledDataPath();

/// The data folder installed beside this program file, made plain (no ".."); empty when there is none there, as
/// for a program in a build tree.
std::string InstalledDataDir(const std::filesystem::path& program);

/// The data/ folder beside this program file (a build tree's); empty when there is none.
std::string BuildTreeDataDir(const std::filesystem::path& program);

/// The installed data folder, else the build tree's; with neither, the path the installed one would have, so
/// that the error names where the data was looked for.
std::string FindDataDir(const std::filesystem::path& program);

}  // namespace engine
