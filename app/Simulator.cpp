// SPDX-License-Identifier: MIT
// The simulation itself: its options, one job per battle or climbed save, the results read back from the battle
// logs, the progress bar, the tables and charts. The worker processes that play the jobs are in SimulatorJobs.cpp.
#include "app/Simulator.h"

#include <sched.h>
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
#include "app/SimulatorJobs.h"
#include "app/StartOptions.h"
#include "engine/boot/Boot.h"
#include "engine/core/Fields.h"
#include "engine/core/JsonFile.h"
#include "engine/data/Loader.h"

namespace app {

namespace fs = std::filesystem;
using sim::Job;

namespace {
/// A climbed save's first day and the battles in each of its days of play (see docs/balance.md).
constexpr const char* kFirstDay = "2027-03-01";
// At the default cap of 1000 battles a save reaches at most its 67th day (1000 / 15 = 66.7).
constexpr int kDayLength = 15;


/// A battle still going after this long is given up as a loss (the battle log's own limit).
constexpr int kGiveUpMinutes = 20;

// Once Parse succeeds, exactly one of campaign and levels is set. Empty strings and a missing
// maxBattles mean not given, which lets Parse refuse an option that belongs to the other mode.
struct Options {
    bool campaign = false;
    bool levels = false;
    int first = 0, last = 0;
    // Battles per level with --levels, climbed saves with --campaign.
    int runs = 20;
    long long seed = 0;
    std::string policy;  // empty: first
    std::string player = "climb";  // the campaign's built-in player: climb or spread
    bool endless = false;          // the saves play on past the last level, through its repeat, to the cap
    std::string cards;
    std::optional<int> maxBattles;
    // 0 stands for one job per core, filled in by Main; --jobs 0 itself is refused.
    int jobs = 0;
    std::string out, chart, dataDir;
};

// For mistakes found after parsing, so without the hint to try --help. The 2 it returns is used
// for what stops the simulation before it starts.
int Fail(const std::string& why) {
    std::fprintf(stderr, "deckguard: simulate: %s\n", why.c_str());
    return 2;
}

bool ReadCount(const std::string& s, long long lo, long long& out) {
    // Without this test an empty string would read as 0 and pass wherever lo is 0, since strtoll
    // stops at once on the terminator.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    // Text left over (12x), a value beyond long long (errno) and one outside lo to 10^12 are
    // refused. A minus sign is read, but the callers' lo of 0 or 1 turns the number down.
    return errno == 0 && *end == '\0' && out >= lo && out <= 1000000000000LL;
}

/// Parses the simulator's command line; an exit code when it cannot run.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "deckguard: simulate: %s\n%s\n", why.c_str(), kTryHelp);
        return std::optional<int>(2);
    };
    // The player has a default, so its value cannot show whether --player was on the line.
    bool playerGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        bool hasInline = false;
        // Splits --name=value at the first equals sign, so a value may hold further ones. An
        // argument without the leading dashes stays whole.
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        // Gives the inline value, or else takes the next argument by moving i, so the loop does
        // not read that argument again as an option.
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
        // Returning 0 rather than nothing makes Main stop here with success. Arguments are read in
        // order, so a mistake before --help is reported instead.
        if (a == "--help" || a == "-h") {
            std::fputs(SimulatorHelpText().c_str(), stdout);
            return 0;
        }
        std::optional<std::string> v = next();
        if (!v || v->empty()) return bad(a + " needs a value");
        if (a == "--levels") {
            long long lo = 0, hi = 0;
            const size_t dash = v->find('-');
            // 3-7 is cut at the dash into 3 and 7; a lone 5 is read into both ends. In 3- or -5
            // one side is empty, which ReadCount refuses.
            const bool ok = dash == std::string::npos
                                ? ReadCount(*v, 0, lo) && ReadCount(*v, 0, hi)
                                : ReadCount(v->substr(0, dash), 0, lo) && ReadCount(v->substr(dash + 1), 0, hi);
            // The limit keeps both ends within int. Whether the campaign has these levels is
            // checked in Main, once the data is loaded.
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
            // Runs stop at 1000000, so the largest seed plus a run's number stays far inside long
            // long.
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
            // Only the form of the list is checked here. The names need the loaded data and are
            // checked in Main; the text is kept as given, to be passed on to the jobs.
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
    // The two are equal when both were given and when neither was.
    if (o.levels == o.campaign) return bad("give either --levels A-B or --campaign");
    if (o.campaign && !o.policy.empty()) return bad("--policy is for --levels (the campaign is climbed by the climb player)");
    if (o.levels && (playerGiven || o.endless)) return bad("--player and --endless are for --campaign");
    if (o.levels && o.maxBattles) return bad("--max-battles is for --campaign");
    return std::nullopt;
}

int CoreCount() {
    cpu_set_t set;
    // The cores this process may run on, so a run confined to 4 of 16 cores starts 4 jobs. The
    // online count is used if the mask cannot be read, and the floor of 1 covers sysconf's -1 on
    // failure.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

std::string Clock(double seconds) {
    // Written as a negation so that NaN fails too. Draw passes -1 while nothing is done yet, and
    // 359999 is 99:59:59, the longest time shown.
    if (!(seconds >= 0) || seconds > 359999) return "--:--";
    const long s = std::lround(seconds);
    char buf[32];
    // 3725 gives 1:02:05 and 75 gives 1:15.
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

/// The progress bar on standard error: only on a terminal, redrawn a few times a second.
class Progress {
public:
    // The time starts here, so Main makes this object after loading the data and listing the jobs,
    // and neither counts in the battle rate.
    Progress() : _on(isatty(STDERR_FILENO) == 1), _start(std::chrono::steady_clock::now()) {}
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }
    /// done of total units (battles or runs), battles played so far.
    void Draw(int done, int total, long long battles, const char* unit, bool force = false) {
        if (!_on) return;
        const auto now = std::chrono::steady_clock::now();
        // The tick can come far more often than a terminal needs redrawing; force skips this wait.
        if (!force && now - _lastDraw < std::chrono::milliseconds(100)) return;
        _lastDraw = now;
        const double elapsed = Elapsed();
        const double rate = elapsed > 0 ? static_cast<double>(battles) / elapsed : 0;
        // The average time per finished unit times the units left: 10 of 40 done in 20 s gives 20
        // / 10 * 30 = 60 s. Nothing done yet gives -1, shown as dashes.
        const double left = done > 0 ? elapsed / done * (total - done) : -1;
        constexpr int kBar = 28;
        // 10 of 40 fills 28 * 10 / 40 = 7 places. done must not exceed total, or the count of
        // dashes would fall below zero.
        const int filled = total > 0 ? kBar * done / total : 0;
        std::string bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '-') + "]";
        char line[256];
        // With --levels a unit is itself a battle, so the separate battle count is left out.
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
        // The bar has no line end, so it is wiped first or the message would be written after it.
        // The next Draw puts the bar back below.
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

/// What went wrong with a process that gave no result: its exit and the last line it printed.
std::string Failure(const Job& job) {
    std::string how;
    // -1 marks a job with no wait status at all, so it is tested before the macros take the status
    // apart. What remains at the end is a clean exit whose log lacks the expected battles.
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

// ok turns false on a line that cannot be parsed, while the good lines are still returned. A log
// that does not exist gives no battles with ok true, so the caller has to check the count as well.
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

// The sign test keeps out -1, the mark of a job that never started, which is no wait status to
// decode.
bool CleanExit(const Job& job) { return job.status >= 0 && WIFEXITED(job.status) && WEXITSTATUS(job.status) == 0; }

/// Opens (and so checks) a file the simulation writes at its end.
bool Writable(const std::string& path) { return path.empty() || static_cast<bool>(std::ofstream(path)); }

bool WriteFile(const std::string& path, const std::string& text) {
    // An empty path means the file was not asked for, which counts as success; Writable treats it
    // the same way.
    if (path.empty()) return true;
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

/// Where the battles' throwaway saves go: $TMPDIR when set, else memory (/dev/shm) when there is one, so the
/// store's flushes cost no disk writes, else the system's temporary folder.
fs::path ScratchFolder() {
    // TMPDIR is taken as it stands; if it cannot be used, mkdtemp in Main fails and the simulation
    // stops there.
    if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
    std::error_code ec;
    // Making a folder inside a directory takes both write and search permission, hence the two
    // flags.
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path(ec);
}

std::string Seeds(const Options& o) {
    // Follows the seeding of the jobs in Main: seed 5 with 20 runs gives seeds 5-24.
    return o.runs == 1 ? "seed " + std::to_string(o.seed)
                       : "seeds " + std::to_string(o.seed) + "-" + std::to_string(o.seed + o.runs - 1);
}

}  // namespace

bool Simulator::Asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--simulate") == 0) return true;
    return false;
}


// Checks what it can before starting a process, plays the jobs, then builds the tables from their
// logs. Returns 0 when each job gave a result, 1 when some did not or a file could not be written,
// 2 when the simulation could not start and 130 when it was interrupted.
int Simulator::Main(int argc, char** argv) {
    Options o;
    if (auto code = Parse(argc, argv, o)) return *code;
    if (o.jobs <= 0) o.jobs = CoreCount();

    // The data is read once here, so a mistake stops the simulation before any battle starts.
    engine::BootOptions boot;
    boot.dataDir = o.dataDir;
    // This runtime serves the checks and the level count; the battles are played in processes of
    // their own.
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
    // Testing the last level is enough, as Parse has made sure that 0 <= first <= last.
    if (o.levels && o.last >= levelCount)
        return Fail("--levels " + std::to_string(o.first) + "-" + std::to_string(o.last) +
                    ": the campaign has levels 0 to " + std::to_string(levelCount - 1));
    // Tried before the battles, so that a wrong path does not cost a long simulation. Opening also
    // empties a file that is already there.
    for (const std::string& path : {o.out, o.chart})
        if (!Writable(path)) return Fail("cannot write " + path);

    const fs::path tmp = ScratchFolder();
    std::string root = (tmp / "deckguard-sim-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on root holds the real folder's name.
    if (!mkdtemp(root.data())) return Fail("cannot make a folder under " + tmp.string());
    // The jobs run this very program, wherever it is installed and whatever name it was started
    // by.
    const std::string exe = "/proc/self/exe";
    const int maxBattles = o.maxBattles.value_or(1000);

    // One job per battle (--levels) or per climbed save (--campaign); run i is seeded S + i.
    std::vector<Job> jobs;
    // Without --levels the outer loop runs once, with level 0 as a filler. Levels 3-5 with 20 runs
    // make 60 jobs, ordered by level and then by run.
    for (int level = o.levels ? o.first : 0; level <= (o.levels ? o.last : 0); ++level)
        for (int run = 0; run < o.runs; ++run) {
            Job job;
            job.level = level;
            job.run = run;
            // The seed depends on the run and not on the level, so run 4 has the same seed on each
            // level.
            job.seed = o.seed + run;
            // Folders such as level3-run0, or run0 for a climb, keep the saves of jobs running
            // side by side apart.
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
    // One slot per job, since jobs end in no fixed order. Reading the slots by index later makes
    // the tables independent of which job ended first; a job that failed leaves its slot empty.
    std::vector<std::optional<BattleResult>> levelSlots(jobs.size());
    std::vector<std::optional<CampaignRun>> runSlots(jobs.size());
    // Only tells the user: the battle still goes into the results and does not count as failed.
    const auto timedOut = [&](const std::string& what) {
        progress.Message(what + ": not ended after " + std::to_string(kGiveUpMinutes) +
                         " minutes of game time; counted as a loss");
    };

    auto onDone = [&](Job& job) {
        ++done;
        // The job's index is worked out from its address, so RunJobs must pass elements of jobs
        // itself and the vector must not grow or move while it runs.
        const size_t slot = static_cast<size_t>(&job - jobs.data());
        bool ok = false;
        std::vector<BattleResult> battles = ReadBattles(job, ok);
        const std::string who = o.levels ? "level " + std::to_string(job.level) + ", run " + std::to_string(job.run) +
                                               " (seed " + std::to_string(job.seed) + ")"
                                         : "run " + std::to_string(job.run) + " (seed " + std::to_string(job.seed) + ")";
        battlesDone += static_cast<long long>(battles.size());
        if (o.levels) {
            // One job is one battle here, so an empty log is as much a failure as a bad line or a
            // bad exit.
            if (!ok || battles.size() != 1 || !CleanExit(job)) {
                ++failed;
                progress.Message(who + ": the battle " + Failure(job));
            } else {
                if (!battles[0].ended) timedOut(who);
                levelSlots[slot] = battles[0];
            }
        } else {
            bool finished = false;  // the campaign's last level won
            // Pass 0 is asked for because an endless save plays on into later passes, whose wins
            // do not count as finishing the campaign.
            for (const BattleResult& b : battles) finished = finished || (b.pass == 0 && b.won && b.level == levelCount - 1);
            const bool atCap = static_cast<int>(battles.size()) >= maxBattles;
            // A save that wins the last level in its final allowed battle is finished, not capped.
            const bool capped = !finished && atCap;
            // An endless save must reach the cap. Another one may also end by winning the last
            // level, so with a cap of 1000 one that stops after 400 battles without that win is a
            // failure.
            const bool complete = o.endless ? atCap : finished || capped;
            if (!ok || !CleanExit(job) || !complete) {
                ++failed;
                progress.Message(who + ": the climb " + Failure(job));
            } else {
                // The messages come first, because the battles are moved into the slot afterwards.
                for (size_t b = 0; b < battles.size(); ++b)
                    if (!battles[b].ended)
                        timedOut(who + ", battle " + std::to_string(b + 1) + " at level " +
                                 std::to_string(battles[b].level));
                runSlots[slot] = CampaignRun{std::move(battles), capped};
            }
        }
        std::error_code ec;
        // Clearing up after each job keeps the scratch folder, which may be in memory, from
        // growing with the number of jobs. It has to come after the log and the output were read.
        fs::remove_all(job.dir, ec);
    };
    auto onTick = [&](const std::vector<Job*>& running) {
        // Battles logged by the running jobs are added in, so the count moves during long climbs
        // and not only when one ends.
        long long live = battlesDone;
        for (const Job* job : running) live += job->linesSeen;
        progress.Draw(done, static_cast<int>(jobs.size()), live, o.levels ? "battles" : "runs");
    };

    const bool completed = sim::RunJobs(jobs, o.jobs, exe, onDone, onTick, [&] {
        progress.Message("interrupted; stopping the battles still running");
    });
    progress.Clear();
    std::error_code ec;
    // Done for an interrupted simulation too, so it stands before the return. The 130 is the
    // shell's convention for SIGINT, 128 + 2.
    fs::remove_all(root, ec);
    if (!completed) return 130;

    const double elapsed = progress.Elapsed();
    std::string table, csv, chart;
    if (o.levels) {
        // Levels are stored from the first one asked for: with --levels 3-5, level 5 goes to index
        // 2. Jobs without a result are left out, so a level may hold fewer battles than --runs.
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
        // Failed climbs are skipped, so the summary covers the saves that gave a result.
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
    // The table goes to standard output and the speed to standard error, so redirecting the output
    // keeps the table alone.
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    // The rate per job divides by the processes that could really be busy: 5 battles with 16 jobs
    // allowed is divided by 5.
    std::fprintf(stderr, "deckguard: simulate: %lld battles in %.1f s on %d jobs: %.1f battles/s, %.1f per job\n",
                 battlesDone, elapsed, o.jobs, elapsed > 0 ? battlesDone / elapsed : 0.0,
                 elapsed > 0 ? battlesDone / elapsed / std::min<double>(o.jobs, jobs.size()) : 0.0);
    for (const auto& [path, text] : {std::pair{o.out, csv}, std::pair{o.chart, chart}})
        if (!WriteFile(path, text)) {
            // The battles have been played and the table printed by now, so the code is 1 and the
            // 2 from Fail is dropped.
            Fail("cannot write " + path);
            return 1;
        }
    // The tables above were still made from the jobs that worked; the exit code tells a script
    // that they are incomplete.
    if (failed > 0) {
        std::fprintf(stderr, "deckguard: simulate: %d of %zu %s gave no result\n", failed, jobs.size(),
                     o.levels ? "battles" : "runs");
        return 1;
    }
    return 0;
}

}  // namespace app
