// SPDX-License-Identifier: MIT
#include "engine/core/Log.h"

#include <fcntl.h>
#include <unistd.h>

namespace engine {

Log::Log() = default;

Log::~Log() {
    if (_file) std::fclose(_file);
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}

void Log::Write(LogLevel level, std::string_view text) {
    const char* name = LevelName(level);
    // A string_view need not end in a null, so the length is passed as the precision.
    if (_echo && level >= _echoFrom) std::fprintf(stderr, "%s %.*s\n", name, static_cast<int>(text.size()), text.data());
    if (_file) {
        std::fprintf(_file, "%s %.*s\n", name, static_cast<int>(text.size()), text.data());
        // Flushed per line so the file is current even if the program dies.
        std::fflush(_file);
    }
    if (_capture) _captured.push_back({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
    if (_file) std::fclose(_file);
    _file = nullptr;
    // Opened without blocking: a FIFO that nobody reads is refused instead of holding the start for good; one that
    // is read (a pipe to a pager, say) is then written as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    if (const int flags = ::fcntl(fd, F_GETFL); flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    _file = ::fdopen(fd, "a");
    if (!_file) ::close(fd);
    return _file != nullptr;
}

bool Log::Contains(LogLevel level, std::string_view text) const {
    for (const auto& e : _captured)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

int Log::Count(LogLevel level) const {
    int n = 0;
    for (const auto& e : _captured)
        if (e.level == level) ++n;
    return n;
}

}  // namespace engine
