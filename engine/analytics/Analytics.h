// SPDX-License-Identifier: MIT
#pragma once
// Game analytics: the started and finished events of each battle, sent to a sink chosen by the runtime.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Log;

/// Gives the time stamp of an event, ISO 8601 UTC such as "2026-12-23T03:04:05Z".
using TimeSource = std::function<std::string()>;

/// Formats a calendar time (seconds since 1970 UTC) as ISO 8601 UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatUtcTime(std::time_t seconds);
/// The current wall-clock time as ISO 8601 UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcNow();

/// Receives the game's analytics events; never throws.
class Analytics {
public:
    virtual ~Analytics() = default;
    /// A battle of the given zero-based level index has started.
    virtual void GameStarted(int level) = 0;
    /// A battle has ended, won or lost, with its score (gold earned) and zero-based level index.
    virtual void GameFinished(bool won, int score, int level) = 0;
};

/// Appends each event as one JSON object a line to a file (the offline queue, analytics.jsonl).
class JsonLinesAnalytics : public Analytics {
public:
    /// Appends to the file at path (created with its folder when missing); time stamps come from now.
    JsonLinesAnalytics(Log& log, std::string path, TimeSource now = UtcNow);
    /// Appends {"event":"game_started","level":L,"time":T}.
    void GameStarted(int level) override;
    /// Appends {"event":"game_finished","won":W,"score":S,"level":L,"time":T}.
    void GameFinished(bool won, int score, int level) override;
    /// The file the events go to.
    const std::string& Path() const { return _path; }
    /// Called after each event that reached the file (the browser copies the save folder to lasting storage).
    std::function<void()> onWritten;
    /// Called at each battle's end, won or not, after its event (the browser asks to keep its storage after a win).
    std::function<void(bool won)> onFinished;

private:
    /// Builds {"event":name, ...fill's fields..., "time":T} and appends it; a failure is logged, never thrown.
    template <class Fill>
    void Record(const char* name, Fill&& fill);
    void Append(const std::string& line);

    Log& _log;
    std::string _path;
    TimeSource _now;
    bool _failing = false;
};

/// One event kept by MemoryAnalytics; won and score are false and 0 for "game_started".
struct AnalyticsEvent {
    std::string name;
    bool won = false;
    int score = 0;
    int level = 0;
};

/// Keeps the events in memory, in the order they arrived (tests and headless runs).
class MemoryAnalytics : public Analytics {
public:
    /// Records a "game_started" event.
    void GameStarted(int level) override;
    /// Records a "game_finished" event.
    void GameFinished(bool won, int score, int level) override;
    /// Every event so far, oldest first.
    const std::vector<AnalyticsEvent>& Events() const { return _events; }
    /// Forgets the recorded events.
    void Clear() { _events.clear(); }

private:
    std::vector<AnalyticsEvent> _events;
};

}  // namespace engine
