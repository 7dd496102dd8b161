// SPDX-License-Identifier: MIT
// The balance simulator and the start options its battles use: --cards and --level, the battle log's lines and
// its give-up, the per-level sums, and the real program's CSV (its shape, and the same figures however many
// battles run at once).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Scripts/battle/BattleLog.h"
#include "Scripts/shared/CardKeys.h"
#include "app/BalanceReport.h"
#include "app/StartOptions.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// Tests the balance simulator from its parts up to the finished program. Card lists and levels are
// first parsed and applied to preferences in memory, then given to the binary, whose refusals are
// told by exit status 2 and a part of the message. Battles reach the tests as log lines, read back
// with ParseBattleLine, or as hand-made results from a small helper that go through the campaign
// sums to a table and a summary. The program tests compare whole CSV files between runs, so they
// rest on a fixed seed giving the same figures each time.
const std::string kBinary = DECKGUARD_BINARY;

// A file that cannot be opened gives an empty string and no failure of its own; the checks on line
// counts or parsing that follow are what catch it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the end adds no empty line: "a\nb\n" gives two entries, so the counts below are the
// header plus the rows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Splits at every comma and knows no quoting, which is enough for the plain figures of these
// tables. An empty cell at the very end of a line is dropped.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) out.push_back(cell);
    return out;
}

// The fixed cards are two owned ones at levels 2 and 1 and one at level 0, so a summary should
// count 2 cards with a mean level of (2 + 1) / 2 = 1.5.
app::BattleResult Battle(int level, bool won, double time = 60, int gold = 100) {
    app::BattleResult b;
    b.level = level;
    b.won = won;
    b.time = time;
    b.goldTotal = gold;
    b.cards = {{"inv_bee", 2}, {"wiz_dagger", 1}, {"inv_cog", 0}};
    return b;
}

}  // namespace

TEST(SimulatorOptions, CardListsAreReadOrRefusedWithTheReason) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, int>> cards;  // empty: refused
        std::string reason;
    };
    // The limits are tried from both sides: 100 is taken while 0 and 101 are refused. A trailing
    // comma leaves an empty entry, which is refused for its form and not for its level.
    const std::vector<Case> cases = {
        {"all=5", {{"all", 5}}, ""},
        {"inv_bee=3,wiz_dagger=2", {{"inv_bee", 3}, {"wiz_dagger", 2}}, ""},
        {"all=2,sam_shuriken=100", {{"all", 2}, {"sam_shuriken", 100}}, ""},
        {"", {}, "card=level entries"},
        {"inv_bee", {}, "card=level entries"},
        {"inv_bee=3,", {}, "card=level entries"},
        {"inv_bee=0", {}, "from 1 to 100"},
        {"inv_bee=101", {}, "from 1 to 100"},
        {"inv_bee=3x", {}, "from 1 to 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<app::CardLevel> out;
        std::string error;
        const bool ok = app::ParseCardList(c.text, out, error);
        // An empty list of expected cards means refusal, so one comparison covers both kinds of
        // case.
        ASSERT_EQ(ok, !c.cards.empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        // Has to hold before the loop, which indexes the expected cards by the positions of the
        // parsed ones.
        ASSERT_EQ(out.size(), c.cards.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].card, c.cards[i].first);
            EXPECT_EQ(out[i].level, c.cards[i].second);
        }
    }
}

TEST(SimulatorOptions, AllThenOneCardUnlocksEveryCardWithTheLaterLevelWinning) {
    auto rt = MakeRuntime();
    auto& prefs = rt->prefs();
    // Entries apply in order: "all" first puts the three known cards at 5, then inv_bee goes down
    // to 2, so a later entry wins even when it is lower.
    app::ApplyCardLevels(prefs, {{"all", 5}, {"inv_bee", 2}}, {"inv_bee", "wiz_dagger", "sam_knife"});
    for (const char* key : {"inv_bee", "wiz_dagger", "sam_knife"}) {
        EXPECT_TRUE(game::CardKeys::IsUnlocked(prefs, key)) << key;
        EXPECT_EQ(game::CardKeys::GetLevel(prefs, key, 0), std::string(key) == "inv_bee" ? 2 : 5) << key;
    }
    EXPECT_FALSE(prefs.HasKey("sam_hammer")) << "only the known cards are written";
}

TEST(SimulatorOptions, TheProgramRefusesALevelPastTheCampaignAndBadCards) {
    std::string out;
    const std::string save = TempDir("sim-options");
    // Each refusal uses exit status 2; where the message is checked too, it shows that the run
    // stopped for the expected reason and not for another bad option.
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --level 99 --save-dir " + save, &out), 2);
    EXPECT_NE(out.find("--level 99: the campaign has levels 0 to"), std::string::npos) << out;
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --cards inv_bee=0 --save-dir " + save, &out), 2);
    EXPECT_NE(out.find("--cards: the level of inv_bee"), std::string::npos) << out;
    // The card names are the heroes' cards of the data.
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --cards inv_bees=3 --save-dir " + save, &out), 2);
    EXPECT_NE(out.find("--cards: no card inv_bees (the cards: all, inv_bee, inv_cog,"), std::string::npos) << out;
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --battles 0 --save-dir " + save, &out), 2);
    EXPECT_EQ(RunCommand(kBinary + " --simulate --levels 0-99 --runs 1", &out), 2);
    EXPECT_NE(out.find("the campaign has levels 0 to"), std::string::npos) << out;
    EXPECT_EQ(RunCommand(kBinary + " --simulate --campaign --policy random", &out), 2);
    // Neither --levels nor --campaign is given, so the simulator has no way to choose its battles
    // and says which two it accepts.
    EXPECT_EQ(RunCommand(kBinary + " --simulate --runs 2", &out), 2);
    EXPECT_NE(out.find("either --levels A-B or --campaign"), std::string::npos) << out;
}

// Arenas may hold any number of matches: a level is placed where the lobby's level order plays it.
TEST(SimulatorOptions, ALevelIsPlacedInTheArenaAndMatchThatPlayIt) {
    struct Case {
        int level, arena, match, matches;
    };
    auto rt = MakeRuntime();
    // The order list maps a global match to a level, and the lookup goes the other way. Level 1 is
    // at global match 0, so it opens arena 0. Level 4 is at global match 4; taking off arena 0's
    // two matches leaves match 2 of arena 1, which has three. Level 9 is not in the list and is
    // expected at the last arena's only match.
    testing_support::LoadFixtureScene(*rt, R"({"objects": [{"name": "lobby", "components": [{"type": "ArenaProgress",
        "matchesPerArena": [2, 3, 1], "levelOrderByGlobalMatch": [1, 0, 2, 3, 4, 5]}]}]})",
                                      "Lobby");
    for (const Case& c : {Case{1, 0, 0, 2}, Case{0, 0, 1, 2}, Case{2, 1, 0, 3}, Case{4, 1, 2, 3}, Case{5, 2, 0, 1},
                          Case{9, 2, 0, 1}}) {
        const app::ArenaPlace place = app::PlaceOfLevel(*rt, c.level);
        EXPECT_EQ(place.arena, c.arena) << c.level;
        EXPECT_EQ(place.match, c.match) << c.level;
        EXPECT_EQ(place.matches, c.matches) << c.level;
    }
}

TEST(SimulatorOptions, ALevelIsPlayedInItsOwnArenaAtItsOwnMatch) {
    // A new runtime for each level, so no preference written for one level can make the next one
    // pass.
    for (int level : {0, 9, 10, 37}) {
        auto rt = MakeGameRuntime();
        app::StartOptions o;
        std::string error, value = std::to_string(level);
        // The callback hands the parser the option's value, as the command line would.
        ASSERT_TRUE(o.Parse("--level", true, [&](std::string& v) { v = value; return true; }, error)) << error;
        ASSERT_EQ(error, "");
        ASSERT_EQ(o.Apply(*rt), "");
        auto& p = rt->prefs();
        // The expected place comes from the same lookup that the test above checks with fixed
        // numbers; what is tested here is that Apply stores it. The -1 defaults make a key that
        // was never written show up as a mismatch.
        const app::ArenaPlace place = app::PlaceOfLevel(*rt, level);
        EXPECT_EQ(p.GetInt("NextLevelIndex", -1), level);
        EXPECT_EQ(p.GetInt("Arena_Index", -1), place.arena) << level;
        EXPECT_EQ(p.GetInt("Arena_Match_Index", -1), place.match) << level;
        EXPECT_EQ(p.GetInt("battlesTotal", -1), place.matches) << level;
    }
}

TEST(SimulatorOptions, ALevelAndCardsStartABattleOnAFreshSaveAndItsLineIsLogged) {
    const std::string save = TempDir("sim-level");
    const std::string log = save + "/battles.jsonl";
    std::string out;
    ASSERT_EQ(RunCommand(kBinary + " --headless --seed 4 --level 2 --cards all=3,wiz_ring=7 --battles 1 --autoplay" +
                             " --battle-log " + log + " --save-dir " + save,
                         &out),
              0)
        << out;
    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 1u) << "one battle, then the run quits";
    app::BattleResult b;
    ASSERT_TRUE(app::ParseBattleLine(lines[0], b)) << lines[0];
    EXPECT_EQ(b.level, 2);
    EXPECT_TRUE(b.ended);
    EXPECT_GT(b.seconds, 1);
    EXPECT_GT(b.kills, 0);
    // A won battle has to bring at least 30 gold; a lost one may bring none.
    EXPECT_GE(b.gold, b.won ? 30 : 0);
    EXPECT_EQ(b.goldTotal, b.gold) << "a fresh save starts with no gold";
    ASSERT_EQ(b.cards.size(), 12u);
    // The later wiz_ring=7 overrides all=3 for that card alone; the other eleven stay at 3.
    for (const auto& [card, level] : b.cards) EXPECT_EQ(level, card == "wiz_ring" ? 7 : 3) << card;
}

TEST(SimulatorBattleLog, ABattleThatNeverEndsIsGivenUpAsALossAndEndsTheRun) {
    // No player taps the hero pick, so the battle waits for ever.
    auto rt = MakeGameRuntime(3);
    game::BattleLog::Settings s;
    s.file = TempDir("sim-giveup") + "/battles.jsonl";
    s.battles = 1;
    s.giveUpSeconds = 5;
    // Added before the scene is loaded, so the log is there when the battle starts. The runtime
    // owns it, and the reference is good only as long as rt lives.
    auto& log = rt->AddService(std::make_unique<game::BattleLog>(*rt, s));
    rt->LoadSceneNow("Game");
    int frames = 0;
    // The limit of 600 frames ends the test with a failure instead of a hang if the give-up never
    // comes.
    while (!rt->QuitRequested() && frames < 60 * 10) {
        rt->Step();
        ++frames;
    }
    EXPECT_TRUE(rt->QuitRequested());
    // Five seconds at 60 steps each make 300 frames, so the limit is counted in game time and not
    // by the clock on the wall.
    EXPECT_NEAR(frames, 5 * 60, 2);
    EXPECT_EQ(log.battlesRecorded(), 1);
    app::BattleResult b;
    ASSERT_TRUE(app::ParseBattleLine(ReadFile(s.file), b));
    // This flag is what tells a battle given up from one that was really lost; won is false for
    // both.
    EXPECT_FALSE(b.ended);
    EXPECT_FALSE(b.won);
    EXPECT_EQ(b.kills, 0);
}

TEST(SimulatorReport, MedianAndPercentileByNearestRank) {
    EXPECT_EQ(app::Median({}), 0);
    EXPECT_EQ(app::Median({3}), 3);
    EXPECT_EQ(app::Median({4, 1, 2}), 2);
    // With an even count the two middle values are averaged: (2 + 3) / 2 = 2.5.
    EXPECT_EQ(app::Median({1, 2, 3, 10}), 2.5);
    EXPECT_EQ(app::Percentile({}, 90), 0);
    EXPECT_EQ(app::Percentile({5}, 90), 5);
    std::vector<int> ten{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Nearest rank takes a value from the list and never blends two: 90% of ten values is rank 9,
    // the value 9. With an eleventh, 9.9 rounds up to rank 10, the value 10, and the outlier 20 is
    // not reached. The list is given in falling order, so the function cannot count on sorted
    // input.
    EXPECT_EQ(app::Percentile(ten, 90), 9);
    ten.push_back(20);
    EXPECT_EQ(app::Percentile(ten, 90), 10);
}

TEST(SimulatorReport, TheCampaignCountsBattlesToTheFirstWinPerLevelAndWhereCappedRunsStopped) {
    // Run A: wins 0 at once, 1 at the third try, then loses at 2 until the cap.
    app::CampaignRun a{{Battle(0, true, 60, 90), Battle(1, false), Battle(1, false), Battle(1, true, 300, 200),
                        Battle(2, false)},
                       true};
    // Run B: wins 0 after one loss, 1 at once, and 2 (a later loss at 1 counts for nothing).
    app::CampaignRun b{{Battle(0, false), Battle(0, true, 120, 110), Battle(1, true, 180, 300), Battle(2, true)},
                       false};
    const std::vector<app::CampaignRow> rows = app::SummarizeCampaign(3, {a, b});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reached, 2);
    EXPECT_EQ(rows[0].won, 2);
    // One entry per run that won the level, in run order and with the winning battle counted: run
    // A needed 1, run B 2. Level 1 gives 3 and 1, unsorted.
    EXPECT_EQ(rows[0].battlesToWin, (std::vector<int>{1, 2}));
    EXPECT_EQ(rows[0].battlesMedian, 1.5);
    EXPECT_EQ(rows[0].battlesP90, 2);
    // Gold and time are means over the winning battles: (90 + 110) / 2 = 100 gold, and (60 + 120)
    // / 2 = 90 seconds, which is 1.5 minutes. The 60 seconds of run B's lost first battle are not
    // added.
    EXPECT_DOUBLE_EQ(rows[0].gold, 100);
    EXPECT_DOUBLE_EQ(rows[0].minutes, 1.5);
    EXPECT_DOUBLE_EQ(rows[0].cards, 2);
    EXPECT_DOUBLE_EQ(rows[0].cardLevel, 1.5);
    EXPECT_EQ(rows[1].battlesToWin, (std::vector<int>{3, 1}));
    EXPECT_EQ(rows[2].reached, 2);
    EXPECT_EQ(rows[2].won, 1);
    // A capped run is counted once, at the level where it stopped; the levels it had already won
    // stay at 0.
    EXPECT_EQ(rows[2].capped, 1);
    EXPECT_EQ(rows[0].capped + rows[1].capped, 0);

    const app::Table t = app::CampaignTable(rows);
    EXPECT_EQ(Lines(t.Csv())[0], "level,reached,won,battles_median,battles_p90,gold,cards,card_level,minutes,capped");
    // Pins the number of decimals for each column, since anything that reads the CSV sees this
    // text and not the doubles.
    EXPECT_EQ(Lines(t.Csv())[1], "0,2,2,1.5,2,100.0,2.0,1.50,1.5,0");
    const std::string summary = app::CampaignSummary({a, b}, 3, 5);
    EXPECT_NE(summary.find("1 won level 2, the last"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 stopped at the 5-battle cap: level 2 (1)"), std::string::npos) << summary;
}

TEST(SimulatorProgram, LevelsGiveAHeaderAndALinePerLevelTheSameWhateverTheJobCount) {
    const std::string dir = TempDir("sim-levels");
    std::string one, three;
    // Ends with --out and a space, so each command only has to add its own path; both runs write
    // the same chart file.
    const std::string args = " --simulate --levels 0-1 --runs 3 --seed 5 --chart " + dir + "/t.svg --out ";
    ASSERT_EQ(RunCommand("{ " + kBinary + args + dir + "/one.csv --jobs 1 2>" + dir + "/err.txt; }", &one), 0) << one;
    ASSERT_EQ(RunCommand("{ " + kBinary + args + dir + "/three.csv --jobs 3 2>/dev/null; }", &three), 0) << three;
    const std::string csv = ReadFile(dir + "/one.csv");
    // With three jobs battles may finish in another order, so equal files show that the rows
    // depend on neither that order nor the job count.
    EXPECT_EQ(ReadFile(dir + "/three.csv"), csv);
    // The two runs differ in their --out paths, so standard output can be equal only if it does
    // not name the file.
    EXPECT_EQ(three, one) << "standard output carries the same table";

    const std::vector<std::string> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 3u) << csv;
    EXPECT_EQ(lines[0], "level,runs,wins,win_rate,health_left,seconds,kills,gold");
    for (int level = 0; level < 2; ++level) {
        // The first line is the header, so level 0 is at index 1.
        const std::vector<std::string> c = Cells(lines[level + 1]);
        ASSERT_EQ(c.size(), 8u) << lines[level + 1];
        EXPECT_EQ(c[0], std::to_string(level));
        EXPECT_EQ(c[1], "3");
        const int wins = std::stoi(c[2]);
        EXPECT_LE(wins, 3);
        // The rate is written rounded, and a third has no exact decimal form, hence the tolerance.
        EXPECT_NEAR(std::stod(c[3]), wins / 3.0, 0.001);
        EXPECT_GT(std::stod(c[5]), 0) << "battles last a while";
        EXPECT_GT(std::stod(c[6]), 0) << "units are killed";
    }
    EXPECT_NE(one.find("win_rate"), std::string::npos);
    // Standard error is a file here, not a terminal: no progress bar.
    EXPECT_EQ(ReadFile(dir + "/err.txt").find('\r'), std::string::npos);
    const std::string svg = ReadFile(dir + "/t.svg");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Win rate and fortress health left by level"), std::string::npos);
}

TEST(SimulatorProgram, TheCampaignReportsEveryLevelAndTheRunsStoppedAtTheCap) {
    const std::string dir = TempDir("sim-campaign");
    std::string out;
    ASSERT_EQ(RunCommand("{ " + kBinary + " --simulate --campaign --runs 2 --seed 1 --max-battles 2 --jobs 2 --out " +
                             dir + "/c.csv 2>/dev/null; }",
                         &out),
              0)
        << out;
    const std::vector<std::string> lines = Lines(ReadFile(dir + "/c.csv"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "level,reached,won,battles_median,battles_p90,gold,cards,card_level,minutes,capped");
    // Every level of the campaign gets its line, reached or not.
    int levels = 0;
    {
        // Only the campaign's length is needed, so this runtime lives just for the inner block.
        // Reading it from the game's data keeps the test right when levels are added.
        auto rt = MakeGameRuntime();
        levels = app::CampaignLevelCount(*rt);
    }
    EXPECT_EQ(static_cast<int>(lines.size()), levels + 1);
    // Two battles are not enough to climb it: both runs stop at the cap.
    EXPECT_EQ(Cells(lines[1])[1], "2");
    int capped = 0;
    // The last column is capped. Summed over the levels it gives the number of stopped runs,
    // without the test having to know at which level each one stopped.
    for (size_t i = 1; i < lines.size(); ++i) capped += std::stoi(Cells(lines[i]).back());
    EXPECT_EQ(capped, 2);
    EXPECT_NE(out.find("2 stopped at the 2-battle cap"), std::string::npos) << out;
}

TEST(SimulatorProgram, ABattleAfterOthersInOneWorkerEndsAsItDoesAlone) {
    // One job: a single worker plays levels 0 to 3 in turn, so level 3's battles come after six others in the same
    // process; played alone they must give the same figures (nothing of one battle reaches the next).
    const std::string dir = TempDir("sim-worker");
    // The shell takes a redirection anywhere in a command, so the words after 2>/dev/null, the
    // --out path and --levels, still reach the program as arguments.
    const std::string args = " --simulate --runs 2 --seed 11 --cards all=3 --jobs 1 2>/dev/null --out ";
    ASSERT_EQ(RunCommand(kBinary + args + dir + "/alone.csv --levels 3"), 0);
    ASSERT_EQ(RunCommand(kBinary + args + dir + "/after.csv --levels 0-3"), 0);
    const std::vector<std::string> alone = Lines(ReadFile(dir + "/alone.csv"));
    const std::vector<std::string> after = Lines(ReadFile(dir + "/after.csv"));
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(Cells(alone[1])[0], "3");
    // Index 4 is level 3, after the header and levels 0 to 2. The whole row must match, so neither
    // leftover state nor a seed that depends on the battles played before may change its figures.
    EXPECT_EQ(after[4], alone[1]);
}
