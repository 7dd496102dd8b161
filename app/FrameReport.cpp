// SPDX-License-Identifier: MIT
#include "app/FrameReport.h"

#include <cerrno>
#include <cstring>

namespace app {

FrameReport::~FrameReport() { Close(); }

bool FrameReport::Open(const std::string& path, std::string& error) {
    Close();
    _file = std::fopen(path.c_str(), "w");
    if (!_file) {
        error = std::strerror(errno);
        return false;
    }
    _failed = std::fprintf(_file, "%s\n", kHeader) < 0;
    return true;
}

void FrameReport::Add(long long frame, const std::string& scene, double logic, double draw, double present) {
    if (!_file) return;
    // A scene name is letters, digits, spaces, '_' and '-' (the build list's rule), so it needs no quoting.
    if (std::fprintf(_file, "%lld,%s,%.3f,%.3f,%.3f\n", frame, scene.c_str(), logic * 1000, draw * 1000,
                     present * 1000) < 0)
        _failed = true;
}

bool FrameReport::Close() {
    if (!_file) return !_failed;
    if (std::fclose(_file) != 0) _failed = true;
    _file = nullptr;
    return !_failed;
}

}  // namespace app
