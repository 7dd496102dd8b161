// SPDX-License-Identifier: MIT
// The card power table's written forms: its CSV, and the chart of how long each card alone holds the fortress, level
// by level (an SVG).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/CardPower.h"

namespace app {

namespace {

// Formats v in fixed notation with the given number of decimals, so 12.34 with one decimal becomes
// "12.3". The decimal mark follows the process's C locale, and both the CSV fields and the SVG
// coordinates need it to be a point.
std::string Num(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

// The fields are joined in the order Header names them, so a column added or moved must change in
// both places. With no rows the result is the header line alone.
std::string CardPower::Csv(const std::vector<CardPowerRow>& rows) {
    std::string out = std::string(Header) + "\n";
    for (const CardPowerRow& r : rows)
        out += r.card + "," + std::to_string(r.level) + "," + std::to_string(r.goldSpent) + "," +
               std::to_string(r.volley) + "," + std::to_string(r.damagePerHit) + "," + Num(r.damagePerSecond, 1) +
               "," + Num(r.holdSeconds, 1) + "\n";
    return out;
}

// One pass over the rows finds the cards and the ranges, then the grid and the lines are drawn
// from them. A card's points are joined in row order, so its rows must come by ascending level.
std::string CardPower::Chart(const std::vector<CardPowerRow>& rows, const std::string& subtitle) {
    const double W = 960, H = 600, left = 80, right = W - 150, top = 80, bottom = H - 70;
    std::vector<std::string> cards;
    // Starting both maxima at 1 keeps the scales usable without rows: yTop is then 10, so Y never
    // divides by zero.
    int maxLevel = 1;
    double maxHold = 1;
    for (const CardPowerRow& r : rows) {
        if (std::find(cards.begin(), cards.end(), r.card) == cards.end()) cards.push_back(r.card);
        maxLevel = std::max(maxLevel, r.level);
        maxHold = std::max(maxHold, r.holdSeconds);
    }
    // Coarser steps for longer holds keep the grid lines few. A longest hold of 130 seconds takes
    // a step of 20 and a yTop of 140, which makes eight lines from 0 to 140.
    const double step = maxHold > 400 ? 100 : maxHold > 200 ? 50 : maxHold > 80 ? 20 : 10;
    const double yTop = std::ceil(maxHold / step) * step;
    // Level 1 stands at the left edge and maxLevel at the right edge. With a single level the
    // division would be 0 / 0, so that level goes to the middle, x = 445.
    auto X = [&](int level) { return left + (right - left) * (maxLevel > 1 ? (level - 1.0) / (maxLevel - 1) : 0.5); };
    // SVG's y grows downward, so longer holds are subtracted from the bottom: 0 seconds lies at
    // 530 and yTop at 80.
    auto Y = [&](double v) { return bottom - (bottom - top) * std::clamp(v / yTop, 0.0, 1.0); };
    const char* colours[] = {"#b5651d", "#e07b00", "#c9a227", "#8a5a00", "#7b3fe4", "#4a90d9",
                             "#16a3b8", "#9ab8ff", "#c0392b", "#2c2c2c", "#e74c8b", "#6d6d6d"};
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(W, 0) + "\" height=\"" + Num(H, 0) +
                    "\" viewBox=\"0 0 " + Num(W, 0) + " " + Num(H, 0) +
                    "\" font-family=\"DejaVu Sans, sans-serif\">\n<rect width=\"100%\" height=\"100%\" "
                    "fill=\"#ffffff\"/>\n";
    s += "<text x=\"" + Num(W / 2, 0) +
         "\" y=\"34\" text-anchor=\"middle\" font-size=\"22\" font-weight=\"bold\" fill=\"#1b1f3b\">How long one "
         "card alone holds the fortress</text>\n";
    s += "<text x=\"" + Num(W / 2, 0) + "\" y=\"58\" text-anchor=\"middle\" font-size=\"13\" fill=\"#555a70\">" +
         subtitle + "</text>\n";
    // The half step of slack lets the line at yTop be drawn without resting on an exact comparison
    // of doubles.
    for (double v = 0; v <= yTop + step / 2; v += step) {
        s += "<line x1=\"" + Num(left, 1) + "\" y1=\"" + Num(Y(v), 1) + "\" x2=\"" + Num(right, 1) + "\" y2=\"" +
             Num(Y(v), 1) + "\" stroke=\"#e3e5ee\"/>\n";
        s += "<text x=\"" + Num(left - 8, 1) + "\" y=\"" + Num(Y(v) + 4, 1) +
             "\" text-anchor=\"end\" font-size=\"12\" fill=\"#1b1f3b\">" + Num(v, 0) + "</text>\n";
    }
    for (int l = 1; l <= maxLevel; ++l)
        s += "<text x=\"" + Num(X(l), 1) + "\" y=\"" + Num(bottom + 20, 1) +
             "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#1b1f3b\">" + std::to_string(l) + "</text>\n";
    s += "<text x=\"" + Num((left + right) / 2, 1) + "\" y=\"" + Num(bottom + 48, 1) +
         "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#1b1f3b\">card level</text>\n";
    s += "<text x=\"22\" y=\"" + Num((top + bottom) / 2, 1) + "\" transform=\"rotate(-90 22 " +
         Num((top + bottom) / 2, 1) +
         ")\" text-anchor=\"middle\" font-size=\"14\" fill=\"#1b1f3b\">seconds the fortress held</text>\n";
    s += "<line x1=\"" + Num(left, 1) + "\" y1=\"" + Num(bottom, 1) + "\" x2=\"" + Num(right, 1) + "\" y2=\"" +
         Num(bottom, 1) + "\" stroke=\"#1b1f3b\"/>\n";
    // One line per card; the names stand at the right end, spread so that none overlaps.
    std::vector<std::pair<double, size_t>> ends;
    for (size_t c = 0; c < cards.size(); ++c) {
        std::string points;
        double last = 0;
        for (const CardPowerRow& r : rows)
            if (r.card == cards[c]) {
                points += Num(X(r.level), 1) + "," + Num(Y(r.holdSeconds), 1) + " ";
                // Ends as the height of the card's last row, where its name is attached.
                last = Y(r.holdSeconds);
            }
        s += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colours[c % 12] +
             "\" stroke-width=\"2.5\" stroke-linejoin=\"round\"><title>" + cards[c] + "</title></polyline>\n";
        ends.push_back({last, c});
    }
    // Sorted from the top of the chart downward, so each name only has to keep clear of the one
    // placed before it.
    std::sort(ends.begin(), ends.end());
    double prev = -1e9;
    for (auto& [y, c] : ends) {
        // Names keep 13 pixels between them and only ever move down: ends at 200, 205 and 230 put
        // the names at 200, 213 and 230. The short line drawn next slants from the true end to the
        // moved name.
        const double at = std::max(y, prev + 13);
        prev = at;
        s += "<line x1=\"" + Num(right, 1) + "\" y1=\"" + Num(y, 1) + "\" x2=\"" + Num(right + 10, 1) + "\" y2=\"" +
             Num(at, 1) + "\" stroke=\"" + colours[c % 12] + "\"/>\n";
        s += "<text x=\"" + Num(right + 14, 1) + "\" y=\"" + Num(at + 4, 1) + "\" font-size=\"12\" fill=\"" +
             colours[c % 12] + "\">" + cards[c] + "</text>\n";
    }
    return s + "</svg>\n";
}

}  // namespace app
