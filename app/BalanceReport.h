// SPDX-License-Identifier: MIT
#pragma once
// The balance simulator's figures: the battles it collected summed up per level, as a table (CSV for a file,
// aligned columns for the terminal) and as an SVG chart a designer opens in a browser.
#include <string>
#include <utility>
#include <vector>

namespace app {

/// One battle as a run's battle log records it.
struct BattleResult {
    int level = 0;
    int pass = 0;  // the repeat pass past the last level (0: the campaign itself)
    bool won = false;
    bool ended = true;  // false: given up after the time limit (a loss)
    int health = 0;     // fortress health left at the end
    double seconds = 0;  // game seconds from the battle's first frame to its end
    int kills = 0;
    int gold = 0;         // gold earned in the battle
    int goldTotal = 0;    // gold held after it
    double time = 0;      // game seconds since the run started, at its end
    std::vector<std::pair<std::string, int>> cards;  // card key and level (0: locked), after the battle
};

/// Reads one line of a battle log; false when it is not one.
bool ParseBattleLine(const std::string& line, BattleResult& out);

/// A table: a header and rows of cells, already formatted (an empty cell has no value).
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    /// Comma-separated, one line per row after the header.
    std::string Csv() const;
    /// Right-aligned columns for the terminal ("-" for an empty cell).
    std::string Text() const;
};

/// Levels with fixed cards: one row per level.
struct LevelRow {
    int level = 0;
    int runs = 0;
    int wins = 0;
    double winRate = 0;
    double health = 0;   // mean fortress health left
    double seconds = 0;  // mean battle length, game seconds
    double kills = 0;
    double gold = 0;  // mean gold earned
};
/// Sums up the battles of each level (battles[i] are those of level first + i).
std::vector<LevelRow> SummarizeLevels(int first, const std::vector<std::vector<BattleResult>>& battles);
Table LevelsTable(const std::vector<LevelRow>& rows);
/// Win rate (bars, left axis) and fortress health left (line, right axis) by level.
std::string LevelsChart(const std::vector<LevelRow>& rows, const std::string& subtitle);

/// One fresh save climbed through the campaign: its battles in order, and how it ended.
struct CampaignRun {
    std::vector<BattleResult> battles;
    bool capped = false;  // stopped at the battle cap before the last level was won
};
/// The campaign: one row per level.
struct CampaignRow {
    int level = 0;
    int reached = 0;  // runs that played it at least once
    int won = 0;      // runs that won it
    std::vector<int> battlesToWin;  // per run that won it: battles played at this level up to the first win
    double battlesMedian = 0;
    int battlesP90 = 0;
    double gold = 0;       // mean gold held just after the first win
    double cards = 0;      // mean cards unlocked then
    double cardLevel = 0;  // mean level of those cards
    double minutes = 0;    // mean game minutes from the fresh save to the first win
    int capped = 0;        // runs that stopped at the battle cap at this level
};
std::vector<CampaignRow> SummarizeCampaign(int levelCount, const std::vector<CampaignRun>& runs);
Table CampaignTable(const std::vector<CampaignRow>& rows);
/// The repeat past the last level: one row per pass, over every run that played it.
struct RepeatRow {
    int pass = 0;
    int runs = 0;  // runs that played it
    int battles = 0;
    int wins = 0;
    double winRate = 0;
    int longestLosingStreak = 0;  // the longest run of losses in a row within the pass, over all runs
};
std::vector<RepeatRow> SummarizeRepeat(const std::vector<CampaignRun>& runs);
Table RepeatTable(const std::vector<RepeatRow>& rows);
/// The runs that won the last level and those stopped at the cap, in a sentence or two.
std::string CampaignSummary(const std::vector<CampaignRun>& runs, int levelCount, int maxBattles);
/// Battles to first win by level: the median (bars) and the 90th percentile (whiskers).
std::string CampaignChart(const std::vector<CampaignRow>& rows, const std::string& subtitle);

/// The median of the values (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<int> values);
/// The nearest-rank percentile (p in 0..100); 0 for none.
int Percentile(std::vector<int> values, double p);

}  // namespace app
