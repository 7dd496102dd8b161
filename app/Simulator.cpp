// SPDX-License-Identifier: MIT
#include "app/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Scripts/shared/CardKeys.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/Registry.h"
#include "app/BalanceReport.h"
#include "app/Manual.h"
#include "app/Quitting.h"
#include "app/StartOptions.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/core/JsonFile.h"
#include "engine/data/Loader.h"

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {
/// A climbed save's first day and the battles in each of its days of play (see docs/balance.md).
constexpr const char* kFirstDay = "2027-03-01";
constexpr int kDayLength = 15;


/// A battle still going after this long is given up as a loss (the battle log's own limit).
constexpr int kGiveUpMinutes = 20;

struct Options {
    bool campaign = false;
    bool levels = false;
    int first = 0, last = 0;
    int runs = 20;
    long long seed = 0;
    std::string policy;  // empty: first
    std::string player = "climb";  // the campaign's built-in player: climb or spread
    bool endless = false;          // the saves play on past the last level, through its repeat, to the cap
    std::string cards;
    std::optional<int> maxBattles;
    int jobs = 0;
    std::string out, chart, dataDir;
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "deckguard: simulate: %s\n", why.c_str());
    return 2;
}

bool ReadCount(const std::string& s, long long lo, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out >= lo && out <= 1000000000000LL;
}

/// Parses the simulator's command line; an exit code when it cannot run.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "deckguard: simulate: %s\n%s\n", why.c_str(), kTryHelp);
        return std::optional<int>(2);
    };
    bool playerGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        bool hasInline = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        auto next = [&]() -> std::optional<std::string> {
            if (hasInline) return value;
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        long long n = 0;
        if (a == "--simulate" && !hasInline) continue;
        if (a == "--campaign" && !hasInline) {
            o.campaign = true;
            continue;
        }
        if (a == "--endless" && !hasInline) {
            o.endless = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(SimulatorHelpText().c_str(), stdout);
            return 0;
        }
        std::optional<std::string> v = next();
        if (!v || v->empty()) return bad(a + " needs a value");
        if (a == "--levels") {
            long long lo = 0, hi = 0;
            const size_t dash = v->find('-');
            const bool ok = dash == std::string::npos
                                ? ReadCount(*v, 0, lo) && ReadCount(*v, 0, hi)
                                : ReadCount(v->substr(0, dash), 0, lo) && ReadCount(v->substr(dash + 1), 0, hi);
            if (!ok || lo > hi || hi > 1000000) return bad("--levels takes a range of level indices from 0 to 1000000: A-B, or A");
            o.levels = true;
            o.first = static_cast<int>(lo);
            o.last = static_cast<int>(hi);
        } else if (a == "--runs" || a == "--jobs" || a == "--max-battles") {
            if (!ReadCount(*v, 1, n) || n > 1000000) return bad(a + " needs a whole number from 1 to 1000000");
            if (a == "--runs") o.runs = static_cast<int>(n);
            else if (a == "--jobs") o.jobs = static_cast<int>(n);
            else o.maxBattles = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!ReadCount(*v, 0, n)) return bad("--seed needs a whole number from 0 to 1000000000000");
            o.seed = n;
        } else if (a == "--player") {
            if (*v != "climb" && *v != "spread") return bad("--player takes climb or spread");
            o.player = *v;
            playerGiven = true;
        } else if (a == "--policy") {
            if (*v != "first" && *v != "random") return bad("--policy takes first or random");
            o.policy = *v;
        } else if (a == "--cards") {
            std::vector<CardLevel> cards;
            if (std::string why; !ParseCardList(*v, cards, why)) return bad(why);
            o.cards = *v;
        } else if (a == "--out") {
            o.out = *v;
        } else if (a == "--chart") {
            o.chart = *v;
        } else if (a == "--data-dir") {
            o.dataDir = *v;
        } else {
            return bad("unknown option " + std::string(argv[i]));
        }
    }
    if (o.levels == o.campaign) return bad("give either --levels A-B or --campaign");
    if (o.campaign && !o.policy.empty()) return bad("--policy is for --levels (the campaign is climbed by the climb player)");
    if (o.levels && (playerGiven || o.endless)) return bad("--player and --endless are for --campaign");
    if (o.levels && o.maxBattles) return bad("--max-battles is for --campaign");
    return std::nullopt;
}

int CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

std::string Clock(double seconds) {
    if (!(seconds >= 0) || seconds > 359999) return "--:--";
    const long s = std::lround(seconds);
    char buf[32];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

/// The progress bar on standard error: only on a terminal, redrawn a few times a second.
class Progress {
public:
    Progress() : _on(isatty(STDERR_FILENO) == 1), _start(std::chrono::steady_clock::now()) {}
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }
    /// done of total units (battles or runs), battles played so far.
    void Draw(int done, int total, long long battles, const char* unit, bool force = false) {
        if (!_on) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - _lastDraw < std::chrono::milliseconds(100)) return;
        _lastDraw = now;
        const double elapsed = Elapsed();
        const double rate = elapsed > 0 ? static_cast<double>(battles) / elapsed : 0;
        const double left = done > 0 ? elapsed / done * (total - done) : -1;
        constexpr int kBar = 28;
        const int filled = total > 0 ? kBar * done / total : 0;
        std::string bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '-') + "]";
        char line[256];
        if (std::string(unit) == "battles")
            std::snprintf(line, sizeof line, "\r\033[K%s %d/%d battles  %.1f battles/s  %s left", bar.c_str(), done,
                          total, rate, Clock(left).c_str());
        else
            std::snprintf(line, sizeof line, "\r\033[K%s %d/%d %s  %lld battles  %.1f battles/s  %s left",
                          bar.c_str(), done, total, unit, battles, rate, Clock(left).c_str());
        std::fputs(line, stderr);
        std::fflush(stderr);
        _drawn = true;
    }
    /// A line of its own on standard error, above the bar.
    void Message(const std::string& text) {
        Clear();
        std::fprintf(stderr, "deckguard: simulate: %s\n", text.c_str());
    }
    void Clear() {
        if (_drawn) std::fputs("\r\033[K", stderr);
        _drawn = false;
    }

private:
    bool _on;
    bool _drawn = false;
    std::chrono::steady_clock::time_point _start;
    std::chrono::steady_clock::time_point _lastDraw{};
};

/// One process the simulator starts: a battle (or a climbed save) in its own save folder.
struct Job {
    int level = 0;  // --levels: the level played
    int run = 0;
    long long seed = 0;
    fs::path dir;
    std::vector<std::string> argv;
    pid_t pid = 0;
    int status = 0;
    // What the battle log holds so far (read while it runs, for the progress bar).
    std::uintmax_t readUpTo = 0;
    long long linesSeen = 0;

    fs::path Log() const { return dir / "battles.jsonl"; }
    fs::path Output() const { return dir / "output.txt"; }
};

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

/// Runs every job in at most `parallel` workers; done(job) is called as each one ends (job.status holds a wait
/// status: the battle's exit, or how its worker died), in the order they end. False when the simulation was
/// interrupted (SIGINT, SIGTERM).
template <class OnDone, class OnTick>
bool RunJobs(std::vector<Job>& jobs, int parallel, const std::string& exe, OnDone done, OnTick tick,
             Progress& progress) {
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
    bool interrupted = false;
    auto busy = [&] {
        for (const Worker& w : workers)
            if (w.job) return true;
        return false;
    };
    auto finish = [&](Job& job, int status) {
        job.status = status;
        done(job);
    };
    while (!interrupted && (next < jobs.size() || busy())) {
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
        if (sig == SIGINT || sig == SIGTERM) interrupted = true;
    }
    if (interrupted) progress.Message("interrupted; stopping the battles still running");
    // Closing a worker's job pipe ends it once its battle is over; an interrupted battle is asked to stop first.
    for (Worker& w : workers)
        if (w.Alive()) {
            close(w.toWorker);
            w.toWorker = -1;
            if (interrupted && w.job) kill(w.pid, SIGTERM);
        }
    for (Worker& w : workers)
        if (w.Alive()) Reap(w);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return !interrupted;
}

/// What went wrong with a process that gave no result: its exit and the last line it printed.
std::string Failure(const Job& job) {
    std::string how;
    if (job.status == -1) how = "could not be started";
    else if (WIFSIGNALED(job.status)) how = std::string("was killed by signal ") + strsignal(WTERMSIG(job.status));
    else if (WIFEXITED(job.status) && WEXITSTATUS(job.status) != 0)
        how = "exited with " + std::to_string(WEXITSTATUS(job.status));
    else how = "ended without recording its battle";
    std::ifstream in(job.Output());
    std::string line, lastLine;
    while (std::getline(in, line))
        if (!line.empty()) lastLine = line;
    return how + (lastLine.empty() ? "" : " (its last line: " + lastLine + ")");
}

std::vector<BattleResult> ReadBattles(const Job& job, bool& ok) {
    std::vector<BattleResult> out;
    std::ifstream in(job.Log());
    std::string line;
    ok = true;
    while (std::getline(in, line)) {
        BattleResult b;
        if (!ParseBattleLine(line, b)) ok = false;
        else out.push_back(std::move(b));
    }
    return out;
}

bool CleanExit(const Job& job) { return job.status >= 0 && WIFEXITED(job.status) && WEXITSTATUS(job.status) == 0; }

/// Opens (and so checks) a file the simulation writes at its end.
bool Writable(const std::string& path) { return path.empty() || static_cast<bool>(std::ofstream(path)); }

bool WriteFile(const std::string& path, const std::string& text) {
    if (path.empty()) return true;
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

/// Where the battles' throwaway saves go: $TMPDIR when set, else memory (/dev/shm) when there is one, so the
/// store's flushes cost no disk writes, else the system's temporary folder.
fs::path ScratchFolder() {
    if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path(ec);
}

std::string Seeds(const Options& o) {
    return o.runs == 1 ? "seed " + std::to_string(o.seed)
                       : "seeds " + std::to_string(o.seed) + "-" + std::to_string(o.seed + o.runs - 1);
}

}  // namespace

namespace {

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
        if (!WriteAll(kAnswers, std::to_string(code) + "\n")) break;
        if (QuitSignalled()) break;  // asked to stop: the simulation is over
    }
    return 0;
}

bool Simulator::Asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--simulate") == 0) return true;
    return false;
}


int Simulator::Main(int argc, char** argv) {
    Options o;
    if (auto code = Parse(argc, argv, o)) return *code;
    if (o.jobs <= 0) o.jobs = CoreCount();

    // The data is read once here, so a mistake stops the simulation before any battle starts.
    engine::BootOptions boot;
    boot.dataDir = o.dataDir;
    boot.echoLog = false;
    auto rt = engine::MakeRuntime(boot, game::RegisterGameTypes);
    try {
        engine::LoadGameData(*rt, rt->options().dataDir);
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "deckguard: bad data: %s\n", e.what());
        return 2;
    }
    if (!o.cards.empty()) {
        std::vector<CardLevel> cards;
        std::string why;
        if (!ParseCardList(o.cards, cards, why) || !CheckCardNames(cards, game::HeroCards::AllKeys(rt->assets()), why))
            return Fail(why);
    }
    const int levelCount = CampaignLevelCount(*rt);
    if (levelCount <= 0) return Fail("the campaign has no levels");
    if (o.levels && o.last >= levelCount)
        return Fail("--levels " + std::to_string(o.first) + "-" + std::to_string(o.last) +
                    ": the campaign has levels 0 to " + std::to_string(levelCount - 1));
    for (const std::string& path : {o.out, o.chart})
        if (!Writable(path)) return Fail("cannot write " + path);

    const fs::path tmp = ScratchFolder();
    std::string root = (tmp / "deckguard-sim-XXXXXX").string();
    if (!mkdtemp(root.data())) return Fail("cannot make a folder under " + tmp.string());
    const std::string exe = "/proc/self/exe";
    const int maxBattles = o.maxBattles.value_or(1000);

    // One job per battle (--levels) or per climbed save (--campaign); run i is seeded S + i.
    std::vector<Job> jobs;
    for (int level = o.levels ? o.first : 0; level <= (o.levels ? o.last : 0); ++level)
        for (int run = 0; run < o.runs; ++run) {
            Job job;
            job.level = level;
            job.run = run;
            job.seed = o.seed + run;
            job.dir = fs::path(root) / ((o.levels ? "level" + std::to_string(level) + "-" : std::string()) + "run" +
                                        std::to_string(run));
            job.argv = {"deckguard", "--headless", "--seed", std::to_string(job.seed), "--save-dir", job.dir.string(),
                        "--battle-log", job.Log().string()};
            if (o.levels)
                job.argv.insert(job.argv.end(), {"--level", std::to_string(level), "--battles", "1",
                                                 "--autoplay=" + (o.policy.empty() ? "first" : o.policy)});
            else {
                // A climbed save plays its days: the daily reward each day, kDayLength battles a day.
                job.argv.insert(job.argv.end(), {"--scene", "Lobby", "--autoplay=" + o.player, "--battles",
                                                 std::to_string(maxBattles), "--date", kFirstDay, "--day-length",
                                                 std::to_string(kDayLength)});
                // Endless saves climb on past the last level, through its repeat, to the battle cap.
                if (!o.endless) job.argv.insert(job.argv.end(), {"--until-level", std::to_string(levelCount - 1)});
            }
            if (!o.cards.empty()) job.argv.insert(job.argv.end(), {"--cards", o.cards});
            if (!o.dataDir.empty()) job.argv.insert(job.argv.end(), {"--data-dir", o.dataDir});
            jobs.push_back(std::move(job));
        }

    Progress progress;
    int done = 0, failed = 0;
    long long battlesDone = 0;
    const int perLevel = o.runs;
    std::vector<std::vector<BattleResult>> byLevel(o.levels ? o.last - o.first + 1 : 0);
    std::vector<std::optional<BattleResult>> levelSlots(jobs.size());
    std::vector<std::optional<CampaignRun>> runSlots(jobs.size());
    const auto timedOut = [&](const std::string& what) {
        progress.Message(what + ": not ended after " + std::to_string(kGiveUpMinutes) +
                         " minutes of game time; counted as a loss");
    };

    auto onDone = [&](Job& job) {
        ++done;
        const size_t slot = static_cast<size_t>(&job - jobs.data());
        bool ok = false;
        std::vector<BattleResult> battles = ReadBattles(job, ok);
        const std::string who = o.levels ? "level " + std::to_string(job.level) + ", run " + std::to_string(job.run) +
                                               " (seed " + std::to_string(job.seed) + ")"
                                         : "run " + std::to_string(job.run) + " (seed " + std::to_string(job.seed) + ")";
        battlesDone += static_cast<long long>(battles.size());
        if (o.levels) {
            if (!ok || battles.size() != 1 || !CleanExit(job)) {
                ++failed;
                progress.Message(who + ": the battle " + Failure(job));
            } else {
                if (!battles[0].ended) timedOut(who);
                levelSlots[slot] = battles[0];
            }
        } else {
            bool finished = false;  // the campaign's last level won
            for (const BattleResult& b : battles) finished = finished || (b.pass == 0 && b.won && b.level == levelCount - 1);
            const bool atCap = static_cast<int>(battles.size()) >= maxBattles;
            const bool capped = !finished && atCap;
            const bool complete = o.endless ? atCap : finished || capped;
            if (!ok || !CleanExit(job) || !complete) {
                ++failed;
                progress.Message(who + ": the climb " + Failure(job));
            } else {
                for (size_t b = 0; b < battles.size(); ++b)
                    if (!battles[b].ended)
                        timedOut(who + ", battle " + std::to_string(b + 1) + " at level " +
                                 std::to_string(battles[b].level));
                runSlots[slot] = CampaignRun{std::move(battles), capped};
            }
        }
        std::error_code ec;
        fs::remove_all(job.dir, ec);
    };
    auto onTick = [&](const std::vector<Job*>& running) {
        long long live = battlesDone;
        for (const Job* job : running) live += job->linesSeen;
        progress.Draw(done, static_cast<int>(jobs.size()), live, o.levels ? "battles" : "runs");
    };

    const bool completed = RunJobs(jobs, o.jobs, exe, onDone, onTick, progress);
    progress.Clear();
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!completed) return 130;

    const double elapsed = progress.Elapsed();
    std::string table, csv, chart;
    if (o.levels) {
        for (size_t i = 0; i < jobs.size(); ++i)
            if (levelSlots[i]) byLevel[jobs[i].level - o.first].push_back(*levelSlots[i]);
        const std::vector<LevelRow> rows = SummarizeLevels(o.first, byLevel);
        table = LevelsTable(rows).Text();
        csv = LevelsTable(rows).Csv();
        chart = LevelsChart(rows, std::to_string(perLevel) + " battles per level, " + Seeds(o) + ", offers: " +
                                      (o.policy.empty() ? "first" : o.policy) +
                                      ", cards: " + (o.cards.empty() ? "a first-run save" : o.cards));
    } else {
        std::vector<CampaignRun> runs;
        for (auto& r : runSlots)
            if (r) runs.push_back(std::move(*r));
        const std::vector<CampaignRow> rows = SummarizeCampaign(levelCount, runs);
        table = CampaignTable(rows).Text() + CampaignSummary(runs, levelCount, maxBattles);
        if (o.endless) {
            const std::vector<RepeatRow> repeat = SummarizeRepeat(runs);
            table += "\nPast the last level (each pass plays the repeat once more, stronger):\n" +
                     RepeatTable(repeat).Text();
            csv += "\n" + RepeatTable(repeat).Csv();
        }
        csv = CampaignTable(rows).Csv();
        chart = CampaignChart(rows, std::to_string(o.runs) + " fresh saves climbed by the " + o.player + " player, " + Seeds(o) +
                                        ", at most " + std::to_string(maxBattles) + " battles each" +
                                        (o.cards.empty() ? "" : ", cards: " + o.cards));
    }
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "deckguard: simulate: %lld battles in %.1f s on %d jobs: %.1f battles/s, %.1f per job\n",
                 battlesDone, elapsed, o.jobs, elapsed > 0 ? battlesDone / elapsed : 0.0,
                 elapsed > 0 ? battlesDone / elapsed / std::min<double>(o.jobs, jobs.size()) : 0.0);
    for (const auto& [path, text] : {std::pair{o.out, csv}, std::pair{o.chart, chart}})
        if (!WriteFile(path, text)) {
            Fail("cannot write " + path);
            return 1;
        }
    if (failed > 0) {
        std::fprintf(stderr, "deckguard: simulate: %d of %zu %s gave no result\n", failed, jobs.size(),
                     o.levels ? "battles" : "runs");
        return 1;
    }
    return 0;
}

}  // namespace app
