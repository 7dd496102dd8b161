// SPDX-License-Identifier: MIT
#include "engine/analytics/Analytics.h"

#include "engine/core/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

// A time whose year doesn't fit std::tm gives the text for second 0 instead of an error. The usual
// result has 20 characters, well within the buffer.
std::string FormatUtcTime(std::time_t seconds) {
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return "1970-01-01T00:00:00Z";
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, n);
}

std::string UtcNow() { return FormatUtcTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())); }

// An empty time source falls back to UtcNow, so Record can call _now without checking it.
JsonLinesAnalytics::JsonLinesAnalytics(Log& log, std::string path, TimeSource now)
    : _log(log), _path(std::move(path)), _now(now ? std::move(now) : TimeSource(UtcNow)) {}

template <class Fill>
void JsonLinesAnalytics::Record(const char* name, Fill&& fill) {
    try {
        nlohmann::ordered_json event;
        event["event"] = name;
        fill(event);
        event["time"] = _now();
        // Dumped without indentation, and line breaks inside strings are escaped, so an event
        // stays on one line. Invalid UTF-8 is replaced rather than thrown on, so a bad byte
        // doesn't lose the event.
        Append(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception& e) {
        _log.Error(std::string("[Analytics] could not record ") + name + ": " + e.what());
    }
}

void JsonLinesAnalytics::GameStarted(int level) {
    Record("game_started", [&](nlohmann::ordered_json& event) { event["level"] = level; });
}

void JsonLinesAnalytics::GameFinished(bool won, int score, int level) {
    Record("game_finished", [&](nlohmann::ordered_json& event) {
        event["won"] = won;
        event["score"] = score;
        event["level"] = level;
    });
    // Runs even when the event could not be written, unlike onWritten.
    if (onFinished) onFinished(won);
}

// Opens and closes the file for each event. Failures are gathered in error and dealt with once at
// the end, where _failing is updated.
void JsonLinesAnalytics::Append(const std::string& line) {
    std::string error;
    const std::filesystem::path folder = std::filesystem::path(_path).parent_path();
    std::error_code ec;
    if (!folder.empty()) MakePrivateFolder(folder.string(), ec);

    // Non-blocking and checked: a FIFO or a device in its place is refused, never written into until it fills.
    int fd = ::open(_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (struct stat kind {}; fd >= 0 && (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
        error = "not a regular file";
    } else if (fd >= 0) {
        // Once the file is known to be regular, the non-blocking flag has done its work and is
        // cleared before writing.
        if (const int flags = ::fcntl(fd, F_GETFL); flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (fd < 0) {
        if (error.empty()) error = std::strerror(errno);
    } else {
        // A line cut short by an earlier crash is closed first, so it spoils only itself and not this event too.
        std::string out;
        struct stat st {};
        // Starts as a line break, so an empty file or a failed read adds nothing. Reading this
        // byte back is why the file is opened for reading too.
        char last = '\n';
        if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            out.push_back('\n');
        out += line;
        out += '\n';
        size_t done = 0;
        // A write may take only part of the text: if 60 of 100 bytes go out, the next round starts
        // at byte 60. An interrupted call is retried, and a result of 0 counts as an I/O error so
        // the loop can't spin forever.
        while (done < out.size()) {
            const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::strerror(n < 0 ? errno : EIO);
                break;
            }
            done += static_cast<size_t>(n);
        }
        // Closing can report a late write error; an earlier error is kept, being nearer the cause.
        if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    }
    if (!error.empty()) {
        // One line per run of failures; the events themselves are only an offline queue.
        if (!_failing) _log.Error("[Analytics] cannot write " + _path + " (" + error + "); events are dropped");
        _failing = true;
    } else {
        _failing = false;
        if (onWritten) onWritten();
    }
}

void MemoryAnalytics::GameStarted(int level) { _events.push_back({"game_started", false, 0, level}); }

void MemoryAnalytics::GameFinished(bool won, int score, int level) {
    _events.push_back({"game_finished", won, score, level});
}

}  // namespace engine
