// SPDX-License-Identifier: MIT
#include "app/BalanceReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

namespace app {

// ---- Battle lines ----------------------------------------------------------------------------------------------

bool ParseBattleLine(const std::string& line, BattleResult& out) {
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object and so fails the next test.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return false;
    try {
        // Clears what an earlier line left, above all its cards, which are appended below. On
        // failure the result may be half filled, so use it only when the call returns true.
        out = BattleResult{};
        out.level = j.at("level").get<int>();
        // The one optional field: a line without a pass counts as pass 0. The others are read with
        // at(), which throws when the key is missing, and a wrong type throws too; both end in the
        // catch.
        out.pass = j.value("pass", 0);
        out.won = j.at("won").get<bool>();
        out.ended = j.at("ended").get<bool>();
        out.health = j.at("health").get<int>();
        out.seconds = j.at("seconds").get<double>();
        out.kills = j.at("kills").get<int>();
        out.gold = j.at("gold").get<int>();
        out.goldTotal = j.at("gold_total").get<int>();
        out.time = j.at("time").get<double>();
        for (const auto& [card, level] : j.at("cards").items()) out.cards.emplace_back(card, level.get<int>());
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

// ---- Tables ----------------------------------------------------------------------------------------------------

namespace {
// Rounds to a set number of decimals, so 0.75 with three gives "0.750". The buffer holds 63
// characters, and snprintf cuts anything longer.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

/// A whole number as such, anything else with one decimal (a median of an even count).
std::string Count(double v) { return v == std::floor(v) ? Fixed(v, 0) : Fixed(v, 1); }
}  // namespace

// Joins the cells as they are, without quoting, so a cell must hold no comma or line break. An
// empty cell stays empty between its commas.
std::string Table::Csv() const {
    std::string out;
    auto line = [&out](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
        out += '\n';
    };
    line(header);
    for (const auto& row : rows) line(row);
    return out;
}

// Works in two passes: the first finds the widest cell of each column, the second pads on the left
// so that numbers line up on the right. The header sets the column count, and cells beyond it are
// dropped.
std::string Table::Text() const {
    std::vector<size_t> width(header.size());
    for (size_t i = 0; i < header.size(); ++i) width[i] = header[i].size();
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size() && i < width.size(); ++i) width[i] = std::max(width[i], row[i].size());
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size() && i < width.size(); ++i) {
            // The dash takes one character, so each column must be at least one wide for the
            // padding not to wrap; a non-empty header name ensures that.
            const std::string cell = cells[i].empty() ? "-" : cells[i];
            out += (i ? "  " : "") + std::string(width[i] - cell.size(), ' ') + cell;
        }
        out += '\n';
    };
    line(header);
    for (const auto& row : rows) line(row);
    return out;
}

// Takes its own copy because it sorts. An odd count gives the middle value, an even count the mean
// of the middle two: 1, 2, 3, 10 gives 2.5. An empty list gives 0.
double Median(std::vector<int> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Uses the nearest rank, so the result is a value from the list and not a blend. For p = 90 and 12
// values the rank is 10.8 rounded up to 11, which is index 10.
int Percentile(std::vector<int> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    // The clamp keeps the rank between 1 and the count, so p = 0 gives the smallest value and a p
    // above 100 the largest.
    const size_t i = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[i];
}

// ---- Levels with fixed cards -----------------------------------------------------------------------------------

std::vector<LevelRow> SummarizeLevels(int first, const std::vector<std::vector<BattleResult>>& battles) {
    std::vector<LevelRow> rows;
    for (size_t i = 0; i < battles.size(); ++i) {
        LevelRow r;
        // The level comes from the position in the outer list, not from the battles, so a level
        // without battles still gets its row.
        r.level = first + static_cast<int>(i);
        for (const BattleResult& b : battles[i]) {
            ++r.runs;
            r.wins += b.won ? 1 : 0;
            // These four fields hold sums during the loop and become means below.
            r.health += b.health;
            r.seconds += b.seconds;
            r.kills += b.kills;
            r.gold += b.gold;
        }
        if (r.runs > 0) {
            // A double, so that 3 wins in 4 runs divide to 0.75 and not to 0. A level without runs
            // skips this and keeps its defaults.
            const double n = r.runs;
            r.winRate = r.wins / n;
            r.health /= n;
            r.seconds /= n;
            r.kills /= n;
            r.gold /= n;
        }
        rows.push_back(r);
    }
    return rows;
}

// Cells are matched to columns by position alone, so the header and the row list must change
// together.
Table LevelsTable(const std::vector<LevelRow>& rows) {
    Table t;
    t.header = {"level", "runs", "wins", "win_rate", "health_left", "seconds", "kills", "gold"};
    for (const LevelRow& r : rows)
        t.rows.push_back({std::to_string(r.level), std::to_string(r.runs), std::to_string(r.wins),
                          Fixed(r.winRate, 3), Fixed(r.health, 1), Fixed(r.seconds, 1), Fixed(r.kills, 1),
                          Fixed(r.gold, 1)});
    return t;
}

// ---- The campaign ----------------------------------------------------------------------------------------------

std::vector<CampaignRow> SummarizeCampaign(int levelCount, const std::vector<CampaignRun>& runs) {
    // One row per level, with the row index equal to the level; a negative count gives no rows.
    std::vector<CampaignRow> rows(std::max(0, levelCount));
    for (int l = 0; l < levelCount; ++l) rows[l].level = l;
    for (const CampaignRun& run : runs) {
        // Both lists start afresh for each run, so attempts and first wins are counted per run
        // before they reach the shared rows.
        std::vector<int> attempts(rows.size(), 0);
        std::vector<bool> won(rows.size(), false);
        for (const BattleResult& b : run.battles) {
            // Battles of later passes belong to SummarizeRepeat, and a level outside the table
            // would index past the rows.
            if (b.pass > 0 || b.level < 0 || b.level >= levelCount) continue;
            CampaignRow& row = rows[b.level];
            // The old value is tested, so a run counts as having reached the level once, at its
            // first battle there, won or lost.
            if (attempts[b.level]++ == 0) ++row.reached;
            // Only the first win feeds the figures below; replays of a level already won add
            // nothing to them.
            if (!b.won || won[b.level]) continue;
            won[b.level] = true;
            ++row.won;
            // The winning battle is included: two losses and then a win store 3.
            row.battlesToWin.push_back(attempts[b.level]);
            row.gold += b.goldTotal;
            // A card counts as unlocked when its level is above 0. Levels 2, 0 and 4 give two
            // cards with a mean level of 3.
            int unlocked = 0, levels = 0;
            for (const auto& [card, level] : b.cards)
                if (level > 0) {
                    ++unlocked;
                    levels += level;
                }
            row.cards += unlocked;
            // Adds this run's own mean, so each winning run weighs the same however many cards it
            // holds. A run with none unlocked adds 0.
            row.cardLevel += unlocked ? static_cast<double>(levels) / unlocked : 0;
            row.minutes += b.time / 60.0;
        }
        // A capped run is charged to the level of its last battle, where it was stopped.
        if (run.capped && !run.battles.empty()) {
            const int at = run.battles.back().level;
            if (at >= 0 && at < levelCount) ++rows[at].capped;
        }
    }
    for (CampaignRow& row : rows) {
        // The sums are divided by the winning runs alone, so a level nobody won is skipped to
        // avoid dividing by 0.
        if (row.won == 0) continue;
        const double n = row.won;
        row.gold /= n;
        row.cards /= n;
        row.cardLevel /= n;
        row.minutes /= n;
        row.battlesMedian = Median(row.battlesToWin);
        row.battlesP90 = Percentile(row.battlesToWin, 90);
    }
    return rows;
}

Table CampaignTable(const std::vector<CampaignRow>& rows) {
    Table t;
    t.header = {"level", "reached", "won", "battles_median", "battles_p90", "gold", "cards", "card_level",
                "minutes", "capped"};
    for (const CampaignRow& r : rows) {
        // Without a win there is nothing to average, so those cells stay blank instead of showing
        // a misleading 0; Text prints them as dashes.
        const bool any = r.won > 0;
        t.rows.push_back({std::to_string(r.level), std::to_string(r.reached), std::to_string(r.won),
                          any ? Count(r.battlesMedian) : "", any ? std::to_string(r.battlesP90) : "",
                          any ? Fixed(r.gold, 1) : "", any ? Fixed(r.cards, 1) : "", any ? Fixed(r.cardLevel, 2) : "",
                          any ? Fixed(r.minutes, 1) : "", std::to_string(r.capped)});
    }
    return t;
}

// Groups battles by pass over all runs, leaving out pass 0, which SummarizeCampaign covers. Passes
// count from 1, so pass p is kept in row p - 1.
std::vector<RepeatRow> SummarizeRepeat(const std::vector<CampaignRun>& runs) {
    std::vector<RepeatRow> rows;
    for (const CampaignRun& run : runs) {
        // Kept per run, so losses at the end of one run never join those at the start of the next.
        std::map<int, int> streak;  // the losing streak running in each pass
        for (const BattleResult& b : run.battles) {
            if (b.pass <= 0) continue;
            // Must come before the reference below, since growing the vector can move its rows. A
            // first battle in pass 3 also creates the rows of passes 1 and 2.
            if (static_cast<int>(rows.size()) < b.pass) rows.resize(static_cast<size_t>(b.pass));
            RepeatRow& row = rows[static_cast<size_t>(b.pass - 1)];
            row.pass = b.pass;
            ++row.battles;
            if (b.won) {
                ++row.wins;
                streak[b.pass] = 0;
            } else {
                // Loss, loss, win, loss counts 1, 2, back to 0, then 1, so the longest streak
                // stays 2.
                row.longestLosingStreak = std::max(row.longestLosingStreak, ++streak[b.pass]);
            }
        }
        // Counts each run once per pass it played, however many battles it fought there. The loop
        // above has already made every row this one touches.
        std::map<int, bool> seen;
        for (const BattleResult& b : run.battles)
            if (b.pass > 0 && !seen[b.pass]) {
                seen[b.pass] = true;
                ++rows[static_cast<size_t>(b.pass - 1)].runs;
            }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Gives a number to rows that growth created but no battle filled; their win rate is 0.
        rows[i].pass = static_cast<int>(i) + 1;
        rows[i].winRate = rows[i].battles ? static_cast<double>(rows[i].wins) / rows[i].battles : 0;
    }
    return rows;
}

Table RepeatTable(const std::vector<RepeatRow>& rows) {
    Table t;
    t.header = {"pass", "runs", "battles", "wins", "win_rate", "longest_losing_streak"};
    for (const RepeatRow& r : rows)
        t.rows.push_back({std::to_string(r.pass), std::to_string(r.runs), std::to_string(r.battles),
                          std::to_string(r.wins), Fixed(r.winRate, 3), std::to_string(r.longestLosingStreak)});
    return t;
}

// Builds one line of text from the runs. A run that has battles and was not capped is counted as
// having won the last level; an uncapped run without battles counts only in the total.
std::string CampaignSummary(const std::vector<CampaignRun>& runs, int levelCount, int maxBattles) {
    std::vector<int> battles;
    std::vector<int> minutes;
    // An ordered map, so the levels are listed from lowest to highest.
    std::map<int, int> cappedAt;
    for (const CampaignRun& run : runs) {
        if (run.capped) {
            // A capped run with no battles is filed under level 0.
            ++cappedAt[run.battles.empty() ? 0 : run.battles.back().level];
        } else if (!run.battles.empty()) {
            battles.push_back(static_cast<int>(run.battles.size()));
            // Rounded to whole minutes, so 100 seconds count as 2. The last battle's time stands
            // for the whole run.
            minutes.push_back(static_cast<int>(std::lround(run.battles.back().time / 60.0)));
        }
    }
    std::string out = std::to_string(runs.size()) + (runs.size() == 1 ? " run: " : " runs: ") +
                      std::to_string(battles.size()) + " won level " +
                      std::to_string(levelCount - 1) + ", the last";
    if (!battles.empty())
        out += " (median " + Count(Median(battles)) + " battles, " + Count(Median(minutes)) + " game minutes)";
    // Capped runs are summed over the levels: two at level 7 and one at level 9 read "3 stopped
    // at" the cap, followed by "level 7 (2), level 9 (1)".
    int capped = 0;
    for (const auto& [level, n] : cappedAt) capped += n;
    out += "; " + std::to_string(capped) + " stopped at the " + std::to_string(maxBattles) + "-battle cap";
    if (capped) {
        std::string where;
        for (const auto& [level, n] : cappedAt)
            where += (where.empty() ? "" : ", ") + std::string("level ") + std::to_string(level) + " (" +
                     std::to_string(n) + ")";
        out += ": " + where;
    }
    return out + "\n";
}

// ---- Charts ----------------------------------------------------------------------------------------------------

namespace {
constexpr double kWidth = 960, kHeight = 540;
// The plot runs from x 84 to 876 and from y 118 to 468, which makes it 792 by 350. The space above
// it holds the title, subtitle, legend and cap marks, so moving kTop affects them too.
constexpr double kLeft = 84, kRight = kWidth - 84, kTop = 118, kBottom = kHeight - 72;
const char* const kInk = "#1b1f3b";
const char* const kBlue = "#4452d5";
const char* const kOrange = "#ef8a1f";
const char* const kRed = "#d23c3c";

// Writes at most one decimal and drops a trailing ".0": 84 gives "84" and 12.34 gives "12.3". Used
// for coordinates and labels alike.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Goes over the input once, so the ampersands it adds are not escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

/// A round top for an axis and its step: 1, 2 or 5 times a power of ten, about five steps.
std::pair<double, double> NiceAxis(double maxValue) {
    // Written as a negation so that NaN is caught along with 0 and negatives, none of which the
    // logarithm below can use.
    if (!(maxValue > 0)) return {1, 0.2};
    // For 37 the rough step is 7.4 and the power 1; 1, 2 and 5 are too small, so the step is 10
    // and the top 40.
    const double rough = maxValue / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // The 10 is needed for rough steps above 5 times the power, as in that case.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    // Rounding up to a whole number of steps puts the last tick at or above the largest value.
    return {std::ceil(maxValue / step) * step, step};
}

/// The frame every chart shares: title, legend, grid, axes and the level labels.
class Chart {
public:
    // Elements are painted in the order they are added, so the white background goes first. The
    // count is held at 1 or more because Column divides by it.
    Chart(const std::string& title, const std::string& subtitle, int levels) : _n(std::max(1, levels)) {
        _svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
                "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
                "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
        _svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
        Text(kWidth / 2, 38, title, "middle", 22, kInk, "bold");
        Text(kWidth / 2, 62, subtitle, "middle", 13, "#555a70");
    }
    /// Left edge, width and centre of a level's column.
    double Column() const { return (kRight - kLeft) / _n; }
    // With 10 levels a column is 79.2 wide, so the first centre lies at 123.6.
    double Centre(int i) const { return kLeft + Column() * (i + 0.5); }
    // SVG y grows downwards, so 0 maps to the bottom at 468 and the axis top to 118; half the top
    // lands at 293. Values beyond the axis are held at its ends, and top must be above 0.
    static double Y(double v, double top) { return kBottom - (kBottom - kTop) * std::clamp(v / top, 0.0, 1.0); }

    void Text(double x, double y, const std::string& text, const char* anchor, double size, const char* fill,
              const char* weight = "normal", double rotate = 0) {
        _svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
                Num(size) + "\" fill=\"" + fill + "\" font-weight=\"" + weight + "\"";
        // Turns the text about its own anchor point, so a rotated axis title stays where x and y
        // put it.
        if (rotate != 0)
            _svg += " transform=\"rotate(" + Num(rotate) + " " + Num(x) + " " + Num(y) + ")\"";
        _svg += ">" + Escape(text) + "</text>\n";
    }
    // Adds markup unescaped, so callers must pass complete elements; free text goes through Text
    // instead.
    void Raw(const std::string& s) { _svg += s; }

    /// The left axis with its grid lines; format turns a tick value into its label.
    template <class F>
    void LeftAxis(double top, double step, const std::string& title, F format) {
        // The half step of slack keeps the top tick when repeated adding of a step such as 0.2
        // lands slightly above it.
        for (double v = 0; v <= top + step / 2; v += step) {
            const double y = Y(v, top);
            Raw("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kRight) + "\" y2=\"" + Num(y) +
                "\" stroke=\"#e3e5ee\"/>\n");
            // The text is placed by its baseline, so 4 pixels down centres it on the grid line.
            Text(kLeft - 10, y + 4, format(v), "end", 12, kInk);
        }
        Text(28, (kTop + kBottom) / 2, title, "middle", 14, kInk, "normal", -90);
    }
    template <class F>
    void RightAxis(double top, double step, const std::string& title, const char* colour, F format) {
        // Labels only: the grid lines across the plot follow the left axis, whose ticks may fall
        // at other heights.
        for (double v = 0; v <= top + step / 2; v += step) Text(kRight + 10, Y(v, top) + 4, format(v), "start", 12, colour);
        Text(kWidth - 26, (kTop + kBottom) / 2, title, "middle", 14, colour, "normal", 90);
    }
    /// The level labels under the plot (every k-th when there are many, so they never touch) and the axes.
    void LevelAxis(const std::vector<int>& levels) {
        Raw("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kBottom) + "\" x2=\"" + Num(kRight) + "\" y2=\"" +
            Num(kBottom) + "\" stroke=\"" + kInk + "\"/>\n");
        Raw("<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(kLeft) + "\" y2=\"" +
            Num(kBottom) + "\" stroke=\"" + kInk + "\"/>\n");
        // Up to 25 levels are all labelled; 60 give 2.4 rounded up, so every third one is.
        const int every = std::max(1, static_cast<int>(std::ceil(levels.size() / 25.0)));
        for (size_t i = 0; i < levels.size(); ++i)
            if (i % every == 0)
                Text(Centre(static_cast<int>(i)), kBottom + 20, std::to_string(levels[i]), "middle", 12, kInk);
        Text((kLeft + kRight) / 2, kBottom + 50, "level index (the game shows Lvl index + 1)", "middle", 14, kInk);
    }
    /// A row of legend entries under the subtitle: a swatch (a box, or a line with a dot) and its text.
    void Legend(const std::vector<std::pair<std::string, std::string>>& entries) {
        // Width guessed from the text length; the entries are centred as a group.
        double total = 0;
        // An entry takes 34 for the swatch and its gap, 7.2 per character and 24 before the next.
        // The loop below must advance by the same sum or the group drifts off centre.
        for (const auto& [swatch, text] : entries) total += 34 + 7.2 * static_cast<double>(text.size()) + 24;
        double x = kWidth / 2 - total / 2;
        for (const auto& [swatch, text] : entries) {
            // Swatches are drawn around y = 0 at their own origin, and this shift puts them in
            // place.
            Raw("<g transform=\"translate(" + Num(x) + " 86)\">" + swatch + "</g>\n");
            Text(x + 34, 91, text, "start", 13, kInk);
            x += 34 + 7.2 * static_cast<double>(text.size()) + 24;
        }
    }
    // Closes the document in the returned copy, so it should be called after everything has been
    // drawn.
    std::string Finish() { return _svg + "</svg>\n"; }

private:
    int _n;
    std::string _svg;
};

std::string BoxSwatch(const char* colour) {
    return std::string("<rect x=\"0\" y=\"-6\" width=\"24\" height=\"12\" rx=\"2\" fill=\"") + colour + "\"/>";
}
std::string LineSwatch(const char* colour) {
    return std::string("<line x1=\"0\" y1=\"0\" x2=\"24\" y2=\"0\" stroke=\"") + colour +
           "\" stroke-width=\"3\"/><circle cx=\"12\" cy=\"0\" r=\"4\" fill=\"#ffffff\" stroke=\"" + colour +
           "\" stroke-width=\"2.5\"/>";
}
// Has a cap at the upper end only, like the mark CampaignChart draws above its bars.
std::string WhiskerSwatch() {
    return std::string("<line x1=\"12\" y1=\"-7\" x2=\"12\" y2=\"7\" stroke=\"") + kInk +
           "\" stroke-width=\"2\"/><line x1=\"6\" y1=\"-7\" x2=\"18\" y2=\"-7\" stroke=\"" + kInk +
           "\" stroke-width=\"2\"/>";
}
}  // namespace

// Draws two measures over the same columns, each with its own axis: win rate as bars and mean
// health as a line. The grid comes first, then bars, line and dots, so that each layer stays
// visible over the one before.
std::string LevelsChart(const std::vector<LevelRow>& rows, const std::string& subtitle) {
    Chart c("Win rate and fortress health left by level", subtitle, static_cast<int>(rows.size()));
    double maxHealth = 0;
    for (const LevelRow& r : rows) maxHealth = std::max(maxHealth, r.health);
    // A floor of 1 gives the axis a usable height even if no level had any health left.
    const auto [healthTop, healthStep] = NiceAxis(std::max(maxHealth, 1.0));
    c.Legend({{BoxSwatch(kBlue), "win rate (left axis)"}, {LineSwatch(kOrange), "mean fortress health left (right axis)"}});
    c.LeftAxis(1.0, 0.2, "win rate", [](double v) { return Num(v * 100) + "%"; });
    c.RightAxis(healthTop, healthStep, "fortress health left", kOrange, [](double v) { return Num(v); });

    // The remaining 38 percent of the column is the gap between bars.
    const double bar = c.Column() * 0.62;
    std::vector<int> levels;
    for (size_t i = 0; i < rows.size(); ++i) {
        const LevelRow& r = rows[i];
        levels.push_back(r.level);
        const double x = c.Centre(static_cast<int>(i));
        const double y = Chart::Y(r.winRate, 1.0);
        // The rectangle hangs from its top edge, so its height is the distance down to the base
        // line. The nested title is what SVG viewers show as a tooltip.
        c.Raw("<rect x=\"" + Num(x - bar / 2) + "\" y=\"" + Num(y) + "\" width=\"" + Num(bar) + "\" height=\"" +
              Num(kBottom - y) + "\" rx=\"2\" fill=\"" + kBlue + "\"><title>level " + std::to_string(r.level) +
              ": " + std::to_string(r.wins) + " of " + std::to_string(r.runs) + " won</title></rect>\n");
        // Columns reach 30 pixels with up to 26 levels; beyond that the percentages are left out
        // to keep them from running together.
        if (c.Column() >= 30) c.Text(x, y - 6, Num(r.winRate * 100) + "%", "middle", 11, kBlue);
    }
    std::string points;
    for (size_t i = 0; i < rows.size(); ++i)
        points += Num(c.Centre(static_cast<int>(i))) + "," + Num(Chart::Y(rows[i].health, healthTop)) + " ";
    c.Raw("<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + kOrange +
          "\" stroke-width=\"3\" stroke-linejoin=\"round\"/>\n");
    // A separate pass after the line, so the white centres cover it and the dots read as rings.
    for (size_t i = 0; i < rows.size(); ++i)
        c.Raw("<circle cx=\"" + Num(c.Centre(static_cast<int>(i))) + "\" cy=\"" +
              Num(Chart::Y(rows[i].health, healthTop)) + "\" r=\"4.5\" fill=\"#ffffff\" stroke=\"" + kOrange +
              "\" stroke-width=\"2.5\"><title>level " + std::to_string(rows[i].level) + ": health " +
              Num(rows[i].health) + "</title></circle>\n");
    c.LevelAxis(levels);
    return c.Finish();
}

// Shows, for each level, the median battles to a first win as a bar, the 90th percentile as a
// whisker and any capped runs as a red strip above the plot.
std::string CampaignChart(const std::vector<CampaignRow>& rows, const std::string& subtitle) {
    Chart c("Battles to first win by level", subtitle, static_cast<int>(rows.size()));
    // The axis is fitted to the 90th percentiles. A median never exceeds its own percentile, so
    // the bars fit as well.
    double top = 1;
    for (const CampaignRow& r : rows) top = std::max(top, static_cast<double>(r.battlesP90));
    const auto [axisTop, step] = NiceAxis(top);
    // The red legend entry appears only when at least one strip will be drawn.
    bool anyCapped = false;
    for (const CampaignRow& r : rows) anyCapped = anyCapped || r.capped > 0;
    std::vector<std::pair<std::string, std::string>> legend{{BoxSwatch(kBlue), "median battles to first win"},
                                                            {WhiskerSwatch(), "90th percentile"}};
    if (anyCapped) legend.push_back({BoxSwatch(kRed), "runs stopped at the battle cap"});
    c.Legend(legend);
    c.LeftAxis(axisTop, step, "battles to first win", [](double v) { return Num(v); });

    const double bar = c.Column() * 0.62;
    std::vector<int> levels;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CampaignRow& r = rows[i];
        levels.push_back(r.level);
        const double x = c.Centre(static_cast<int>(i));
        // A level with a win gets a bar, one reached but not won gets the words "no win", and one
        // never reached stays empty.
        if (r.won > 0) {
            const double y = Chart::Y(r.battlesMedian, axisTop);
            c.Raw("<rect x=\"" + Num(x - bar / 2) + "\" y=\"" + Num(y) + "\" width=\"" + Num(bar) + "\" height=\"" +
                  Num(kBottom - y) + "\" rx=\"2\" fill=\"" + kBlue + "\"><title>level " + std::to_string(r.level) +
                  ": median " + Num(r.battlesMedian) + ", 90th percentile " + std::to_string(r.battlesP90) + ", " +
                  std::to_string(r.won) + " of " + std::to_string(r.reached) + " runs won it</title></rect>\n");
            const double yp = Chart::Y(r.battlesP90, axisTop);
            // Half the width of the whisker's cap: never wider than the bar, and at most 8 pixels
            // to each side.
            const double half = std::min(bar / 2, 8.0);
            c.Raw("<line x1=\"" + Num(x) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(x) + "\" y2=\"" + Num(yp) +
                  "\" stroke=\"" + kInk + "\" stroke-width=\"2\"/>\n");
            c.Raw("<line x1=\"" + Num(x - half) + "\" y1=\"" + Num(yp) + "\" x2=\"" + Num(x + half) + "\" y2=\"" +
                  Num(yp) + "\" stroke=\"" + kInk + "\" stroke-width=\"2\"/>\n");
            if (c.Column() >= 30) {
                c.Text(x, yp - 6, std::to_string(r.battlesP90), "middle", 11, kInk);
                // The median is written in white inside the bar, so it needs a bar at least 18
                // pixels high.
                if (kBottom - y >= 18) c.Text(x, y + 14, Num(r.battlesMedian), "middle", 11, "#ffffff", "bold");
            }
        } else if (r.reached > 0) {
            c.Text(x, kBottom - 8, "no win", "middle", 11, kRed);
        }
        // Independent of the branches above, since some runs may win a level where others were
        // stopped. The strip lies between y 104 and 114, clear of the plot's top at 118, with the
        // count above it.
        if (r.capped > 0) {
            c.Raw("<rect x=\"" + Num(x - bar / 2) + "\" y=\"" + Num(kTop - 14) + "\" width=\"" + Num(bar) +
                  "\" height=\"10\" rx=\"2\" fill=\"" + kRed + "\"/>\n");
            c.Text(x, kTop - 18, std::to_string(r.capped), "middle", 11, kRed);
        }
    }
    c.LevelAxis(levels);
    return c.Finish();
}

}  // namespace app
