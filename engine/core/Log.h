// SPDX-License-Identifier: MIT
#pragma once
// The engine's plain message log: info, warning and error lines, each starting with its level.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// One captured log line.
struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Writes "INFO <text>".
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    /// Writes "WARNING <text>".
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    /// Writes "ERROR <text>".
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    /// Also appends every line to this file (--log). Returns false when it cannot be opened.
    bool OpenFile(const std::string& path);
    /// Lines to stderr on or off (tests turn it off and read the capture instead).
    void SetEcho(bool echo) { _echo = echo; }
    /// Only lines of this level and above go to stderr (the player's terminal shows warnings and errors); the file
    /// and the capture still get every line.
    void SetEchoLevel(LogLevel lowest) { _echoFrom = lowest; }
    /// Keeps every line in memory for tests.
    void SetCapture(bool capture) { _capture = capture; }
    const std::vector<LogEntry>& Captured() const { return _captured; }
    void ClearCaptured() { _captured.clear(); }
    /// True when a captured line of this level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;

    static const char* LevelName(LogLevel level);

private:
    bool _echo = true;
    LogLevel _echoFrom = LogLevel::Info;
    bool _capture = false;
    std::FILE* _file = nullptr;
    std::vector<LogEntry> _captured;
};

}  // namespace engine
