#include "engine/core/DataFolder.h"

#include <system_error>

// From the install layout: the path from the folder the program is installed in to the installed data folder.
#ifndef DECKGUARD_INSTALLED_DATA_DIR
#define DECKGUARD_INSTALLED_DATA_DIR "../share/deckguard/data"
#endif

namespace engine {

std::filesystem::path ProgramFile() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::string InstalledDataDir(const std::filesystem::path& program) {
    if (program.empty() || !program.has_parent_path()) return {};
    const auto data = (program.parent_path() / DECKGUARD_INSTALLED_DATA_DIR).lexically_normal();
    std::error_code ec;
    return std::filesystem::is_directory(data, ec) ? data.string() : std::string();
}

}  // namespace engine
