// SPDX-License-Identifier: MIT
#pragma once
// The frame report (--frame-report FILE): one CSV line per frame with the time the frame spent in the game's logic,
// in drawing, and in handing the drawn frame to the screen, so the slow frames of a run can be found and named
// (tools/slowest-frames prints them).
#include <cstdio>
#include <string>

namespace app {

class FrameReport {
public:
    /// The CSV's first line.
    static constexpr const char* kHeader = "frame,scene,logic_ms,draw_ms,present_ms";

    FrameReport() = default;
    ~FrameReport();
    FrameReport(const FrameReport&) = delete;
    FrameReport& operator=(const FrameReport&) = delete;

    /// Opens (truncates) the file and writes the header; false with the reason in error when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return _file != nullptr; }
    /// One frame: its number (from 1), the scene it drew, and its three times in seconds.
    void Add(long long frame, const std::string& scene, double logic, double draw, double present);
    /// Flushes and closes the file; false when a write failed on the way.
    bool Close();

private:
    std::FILE* _file = nullptr;
    bool _failed = false;
};

}  // namespace app
