// SPDX-License-Identifier: MIT
#include "app/SimulatorJobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/Quitting.h"
#include "app/Simulator.h"
#include "engine/core/JsonFile.h"

extern char** environ;

namespace app {

namespace sim {

namespace fs = std::filesystem;

namespace {

/// Counts the lines added to a job's battle log since the last look.
void CountNewLines(Job& job) {
    std::ifstream in(job.Log(), std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(job.readUpTo));
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        job.readUpTo += static_cast<std::uintmax_t>(n);
        for (std::streamsize i = 0; i < n; ++i) job.linesSeen += buf[i] == '\n';
        if (n < static_cast<std::streamsize>(sizeof buf)) break;
    }
}

/// A worker is this very program started under this name with no options (a name, not an option, so no command
/// line of a player's can ask for one).
constexpr const char* kWorkerName = "deckguard-simulator-worker";

/// A long-lived process of this very program (started as kWorkerName) that plays the jobs it is handed one after
/// another, each in a fresh runtime, from data it parsed once. It reads jobs on its fd 3 and answers each with its
/// exit code on its fd 4.
struct Worker {
    pid_t pid = 0;
    int toWorker = -1;    // the job pipe's writing end
    int fromWorker = -1;  // the answer pipe's reading end
    Job* job = nullptr;   // the job it plays now
    std::string answer;   // what it has written back of its current answer

    bool Alive() const { return pid > 0; }
};

/// A pipe whose two ends sit above the standard descriptors and the worker's own (3 and 4), close-on-exec.
bool HighPipe(int fds[2]) {
    int raw[2];
    if (pipe(raw) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        fds[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        close(raw[i]);
    }
    if (fds[0] >= 0 && fds[1] >= 0) return true;
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) close(fds[i]);
    return false;
}

bool StartWorker(Worker& w, const std::string& exe) {
    int jobs[2], answers[2];
    if (!HighPipe(jobs)) return false;
    if (!HighPipe(answers)) {
        close(jobs[0]);
        close(jobs[1]);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, jobs[0], 3);
    posix_spawn_file_actions_adddup2(&files, answers[1], 4);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string name = kWorkerName;
    char* args[] = {name.data(), nullptr};
    const int err = posix_spawn(&w.pid, exe.c_str(), &files, &attr, args, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(jobs[0]);
    close(answers[1]);
    if (err != 0) {
        close(jobs[1]);
        close(answers[0]);
        w = {};
        return false;
    }
    w.toWorker = jobs[1];
    w.fromWorker = answers[0];
    w.job = nullptr;
    w.answer.clear();
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

/// A job on the pipe: the output file's path, the argument count, then each argument as its length and its bytes.
std::string EncodeJob(const Job& job) {
    std::string out = std::to_string(job.Output().string().size()) + "\n" + job.Output().string();
    out += std::to_string(job.argv.size()) + "\n";
    for (const std::string& a : job.argv) out += std::to_string(a.size()) + "\n" + a;
    return out;
}

/// Waits for a worker that has ended and forgets it; its wait status.
int Reap(Worker& w) {
    int status = 0;
    if (w.toWorker >= 0) close(w.toWorker);
    if (w.fromWorker >= 0) close(w.fromWorker);
    while (w.pid > 0 && waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w = {};
    return status;
}

/// Hands a job to a worker, starting one when it has none (or its last one is gone); false when no worker can
/// take it.
bool Hand(Worker& w, Job& job, const std::string& exe) {
    std::error_code ec;
    fs::create_directories(job.dir, ec);
    if (ec) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!w.Alive() && !StartWorker(w, exe)) return false;
        if (WriteAll(w.toWorker, EncodeJob(job))) {
            w.job = &job;
            return true;
        }
        Reap(w);  // it ended between two jobs: a fresh one takes this job
    }
    return false;
}

}  // namespace

bool RunJobs(std::vector<Job>& jobs, int parallel, const std::string& exe, const std::function<void(Job&)>& done,
             const std::function<void(const std::vector<Job*>&)>& tick, const std::function<void()>& interrupted) {
    // SIGINT and SIGTERM stop the simulation cleanly; they are taken here, not by handlers, and a worker that has
    // gone makes a write fail instead of raising SIGPIPE. The workers start with them unblocked.
    sigset_t wanted, blocked, old;
    sigemptyset(&wanted);
    for (int s : {SIGINT, SIGTERM}) sigaddset(&wanted, s);
    blocked = wanted;
    sigaddset(&blocked, SIGPIPE);
    sigprocmask(SIG_BLOCK, &blocked, &old);
    std::vector<Worker> workers(static_cast<size_t>(std::max(1, std::min<int>(parallel, jobs.size()))));
    size_t next = 0;
    bool stopped = false;
    auto busy = [&] {
        for (const Worker& w : workers)
            if (w.job) return true;
        return false;
    };
    auto finish = [&](Job& job, int status) {
        job.status = status;
        done(job);
    };
    while (!stopped && (next < jobs.size() || busy())) {
        for (Worker& w : workers) {
            while (!w.job && next < jobs.size()) {
                Job& job = jobs[next++];
                if (Hand(w, job, exe)) break;
                job.status = -1;
                done(job);
            }
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        for (Worker& w : workers)
            if (w.job) {
                fds.push_back({w.fromWorker, POLLIN, 0});
                polled.push_back(&w);
            }
        if (!fds.empty() && poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *polled[i];
            char buf[64];
            const ssize_t n = read(w.fromWorker, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The worker died during its battle: the battle is reported as that death.
                Job& job = *w.job;
                finish(job, Reap(w));
                continue;
            }
            w.answer.append(buf, static_cast<size_t>(n));
            if (const size_t end = w.answer.find('\n'); end != std::string::npos) {
                const int code = std::atoi(w.answer.substr(0, end).c_str());
                Job& job = *w.job;
                w.job = nullptr;
                w.answer.clear();
                finish(job, W_EXITCODE(code & 0xff, 0));
            }
        }
        for (const Worker& w : workers)
            if (w.job) CountNewLines(*w.job);
        std::vector<Job*> running;
        for (Worker& w : workers)
            if (w.job) running.push_back(w.job);
        tick(running);
        timespec now{0, 0};
        siginfo_t info;
        const int sig = sigtimedwait(&wanted, &info, &now);
        if (sig == SIGINT || sig == SIGTERM) stopped = true;
    }
    if (stopped) interrupted();
    // Closing a worker's job pipe ends it once its battle is over; an interrupted battle is asked to stop first.
    for (Worker& w : workers)
        if (w.Alive()) {
            close(w.toWorker);
            w.toWorker = -1;
            if (stopped && w.job) kill(w.pid, SIGTERM);
        }
    for (Worker& w : workers)
        if (w.Alive()) Reap(w);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return !stopped;
}

}  // namespace sim

namespace {

using sim::kWorkerName;

/// Reads exactly n bytes; false at the end of the pipe.
bool ReadExactly(int fd, char* out, size_t n) {
    while (n > 0) {
        const ssize_t got = read(fd, out, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

/// A number ended by a line break.
bool ReadLength(int fd, size_t& out) {
    std::string digits;
    char c = 0;
    while (ReadExactly(fd, &c, 1)) {
        if (c == '\n') {
            if (digits.empty() || digits.size() > 9) return false;
            out = static_cast<size_t>(std::stoul(digits));
            return true;
        }
        if (c < '0' || c > '9') return false;
        digits += c;
    }
    return false;
}

bool ReadText(int fd, std::string& out) {
    size_t n = 0;
    if (!ReadLength(fd, n) || n > (1u << 20)) return false;
    out.assign(n, '\0');
    return ReadExactly(fd, out.data(), n);
}

}  // namespace

bool Simulator::IsWorker(int argc, char** argv) { return argc == 1 && std::strcmp(argv[0], kWorkerName) == 0; }

int Simulator::Worker(PlayFunction play) {
    constexpr int kJobs = 3, kAnswers = 4;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Every file the battles read is parsed once, at the first job, and handed out again to each fresh runtime.
    engine::JsonFileMemo memo;
    engine::JsonFileMemo::Scope scope(memo);
    for (;;) {
        std::string output;
        size_t count = 0;
        if (!ReadText(kJobs, output) || !ReadLength(kJobs, count) || count == 0 || count > 1000) break;
        std::vector<std::string> args(count);
        bool ok = true;
        for (std::string& a : args) ok = ok && ReadText(kJobs, a);
        if (!ok) break;
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::fflush(stdout);
        std::fflush(stderr);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int code = play(static_cast<int>(args.size()), argv.data());
        std::fflush(stdout);
        std::fflush(stderr);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        if (!sim::WriteAll(kAnswers, std::to_string(code) + "\n")) break;
        if (QuitSignalled()) break;  // asked to stop: the simulation is over
    }
    return 0;
}

}  // namespace app
