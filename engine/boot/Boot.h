// SPDX-License-Identifier: MIT
#pragma once
// Puts a runtime together the same way for the program, the tests and the benchmarks.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace engine {

struct BootOptions {
    uint64_t seed = 0;
    std::string dataDir;  // empty: DefaultDataDir()
    std::string saveDir;  // empty: progress in memory only
    std::string stateDir;  // where analytics.jsonl goes; empty: the save folder
    bool echoLog = true;
    LogLevel echoFrom = LogLevel::Info;  // the lowest level echoed to the terminal
    std::string logFile;  // appended to from the first line on (the store's opening included); empty: none
    bool captureLog = false;
    bool memoryAnalytics = false;  // tests: keep analytics events in memory instead of analytics.jsonl
    bool rollbackJournal = false;  // the browser: progress.db with SQLite's rollback journal, not the write-ahead log
};

/// The data folder the program plays by default: the one installed beside it, else a build tree's (FindDataDir).
std::string DefaultDataDir();

/// Registers the engine's own component types.
void RegisterEngineTypes(TypeRegistry& registry);

/// The headless backends: a fixed 1/60 s clock, a recorder of sounds, an injected pointer queue, no presenter and
/// fixed-width text metrics.
Backends HeadlessBackends();

/// A runtime with every service in frame order and the engine's and the game's types registered; data not loaded yet.
/// Null only when options.logFile cannot be opened.
std::unique_ptr<Runtime> MakeRuntime(const BootOptions& options, const std::function<void(TypeRegistry&)>& registerGame);

}  // namespace engine
