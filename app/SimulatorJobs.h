// SPDX-License-Identifier: MIT
#pragma once
// The simulator's pool of worker processes: each is this very program started under a worker's name, playing the
// jobs (one battle, or one climbed save) it is handed one after another. The simulation's own options, results and
// progress bar are in Simulator.cpp.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app::sim {

/// One process the simulator starts: a battle (or a climbed save) in its own save folder.
struct Job {
    int level = 0;  // --levels: the level played
    int run = 0;
    long long seed = 0;
    std::filesystem::path dir;
    std::vector<std::string> argv;
    pid_t pid = 0;
    int status = 0;
    // What the battle log holds so far (read while it runs, for the progress bar).
    std::uintmax_t readUpTo = 0;
    long long linesSeen = 0;

    std::filesystem::path Log() const { return dir / "battles.jsonl"; }
    std::filesystem::path Output() const { return dir / "output.txt"; }
};

/// Runs every job in at most `parallel` workers; done(job) is called as each one ends (job.status holds a wait
/// status: the battle's exit, or how its worker died), in the order they end, and tick(running) after each look at
/// the workers. SIGINT and SIGTERM stop it: interrupted() is called at once, the battles still running are asked to
/// stop, and RunJobs returns false.
bool RunJobs(std::vector<Job>& jobs, int parallel, const std::string& exe, const std::function<void(Job&)>& done,
             const std::function<void(const std::vector<Job*>&)>& tick, const std::function<void()>& interrupted);

}  // namespace app::sim
