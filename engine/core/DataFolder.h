#pragma once
// Where an installed program keeps its data: <prefix>/share/deckguard/data beside <prefix>/bin/deckguard.
#include <filesystem>
#include <string>

namespace engine {

/// The running program's own file (read from /proc/self/exe); empty where the system does not say.
std::filesystem::path ProgramFile();

/// The data folder installed beside this program file (the install layout's path from its bin folder to its data),
/// made plain (no ".."); empty when there is none there, as for a program in a build tree.
std::string InstalledDataDir(const std::filesystem::path& program);

}  // namespace engine
