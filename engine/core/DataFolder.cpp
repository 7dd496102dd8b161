// SPDX-License-Identifier: MIT
#include "engine/core/DataFolder.h"

#include <system_error>

// From the install layout: the path from the folder the program is installed in to the installed data folder.
#ifndef DECKGUARD_INSTALLED_DATA_DIR
#define DECKGUARD_INSTALLED_DATA_DIR "../share/deckguard/data"
#endif

namespace engine {

namespace fs = std::filesystem;

// Finds the data folder from the program's own path, trying the installed layout first and the
// build tree second, without throwing when a folder is missing.
fs::path ProgramFile() {
    std::error_code ec;
    auto path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

const char* InstalledDataPath() { return DECKGUARD_INSTALLED_DATA_DIR; }

namespace {
fs::path Installed(const fs::path& program) {
    // With the default layout, /usr/bin/game gives /usr/bin/../share/deckguard/data, which becomes
    // /usr/share/deckguard/data. The step is purely textual, so the folder need not exist.
    return (program.parent_path() / DECKGUARD_INSTALLED_DATA_DIR).lexically_normal();
}
}  // namespace

std::string InstalledDataDir(const fs::path& program) {
    if (program.empty() || !program.has_parent_path()) return {};
    const auto data = Installed(program);
    std::error_code ec;
    // The error_code overload turns an unreadable path into "not a directory" instead of an
    // exception.
    return fs::is_directory(data, ec) ? data.string() : std::string();
}

std::string BuildTreeDataDir(const fs::path& program) {
    if (program.empty() || !program.has_parent_path()) return {};
    const auto data = program.parent_path() / "data";
    std::error_code ec;
    return fs::is_directory(data, ec) ? data.string() : std::string();
}

std::string FindDataDir(const fs::path& program) {
    if (std::string dir = InstalledDataDir(program); !dir.empty()) return dir;
    if (std::string dir = BuildTreeDataDir(program); !dir.empty()) return dir;
    // With no program folder to start from, the path is relative to the working directory.
    if (program.empty() || !program.has_parent_path()) return "data";
    return Installed(program).string();
}

}  // namespace engine
