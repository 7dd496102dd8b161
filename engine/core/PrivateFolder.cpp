// SPDX-License-Identifier: MIT
#include "engine/core/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

// Climbs from dir to the nearest folder that exists, then creates the missing ones from the top
// down, so that each mkdir finds its parent in place.
bool MakePrivateFolder(const std::string& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // The missing part of the path, from the deepest folder that is there down to dir.
    std::vector<fs::path> missing;
    for (fs::path p = fs::path(dir).lexically_normal(); !p.empty(); p = p.parent_path()) {
        std::error_code probe;
        if (fs::exists(fs::symlink_status(p, probe)) || fs::is_directory(p, probe)) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is no failure here. A missing "a/b/" is listed as both "a/b" and "a/b/", so the
        // second mkdir meets the folder the first one made; the final folder test gives the
        // verdict.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    if (!fs::is_directory(dir, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

}  // namespace engine
