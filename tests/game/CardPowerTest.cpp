// SPDX-License-Identifier: MIT
// The card power table (--card-power): its CSV shape and the ranges of its figures, from the real program, and its
// refusals of bad options. The tuned figures themselves are in docs/balance.md, not here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CardPower.h"
#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

// The tests run the built program through a shell command and judge it by exit status, printed
// text and the chart file it writes. Split serves twice, cutting the output into lines and then
// each line into fields. Figures are checked for range and order rather than exact value, so
// retuning the cards does not break them.
const std::string kBinary = DECKGUARD_BINARY;

// A separator at the very end adds no empty piece, so the output's final newline does not count as
// a line. An empty piece between two separators is kept.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string part;
    while (std::getline(s, part, sep)) out.push_back(part);
    return out;
}

TEST(CardPower, PrintsOneRowPerCardAndLevelWithFiguresInRange) {
    const std::string dir = TempDir("card-power");
    const std::string chart = dir + "/power.svg";
    std::string out;
    ASSERT_EQ(RunCommand(kBinary + " --card-power --cards wiz_dagger,wiz_feather --levels 4-6 --seeds 1 --jobs 2 "
                                   "--chart " + chart + " 2>/dev/null",
                         &out),
              0)
        << out;
    std::vector<std::string> lines = Split(out, '\n');
    // One header plus two cards at three levels each makes seven lines.
    ASSERT_EQ(lines.size(), 7u) << out;
    EXPECT_EQ(lines[0], "card,level,gold_spent,volley,damage_per_hit,damage_per_second,hold_seconds");
    EXPECT_EQ(lines[0], app::CardPower::Header);
    long long lastGold = -1;
    double lastDamage = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::vector<std::string> f = Split(lines[i], ',');
        ASSERT_EQ(f.size(), 7u);
        const bool wind = f[0] == "wiz_feather";
        EXPECT_EQ(f[0], i <= 3 ? "wiz_dagger" : "wiz_feather");
        const int level = std::stoi(f[1]);
        // Rows run through the levels card by card: row 4 gives (4 - 1) % 3 = 0, so the second
        // card starts at level 4 again.
        EXPECT_EQ(level, 4 + static_cast<int>((i - 1) % 3));
        const long long gold = std::stoll(f[2]);
        EXPECT_GT(gold, 0) << "levels 4 to 6 cost something";
        // Level 4 is skipped because the previous row is the header or belongs to the other card.
        if (level > 4) EXPECT_GT(gold, lastGold) << "every level costs more in all";
        const int volley = std::stoi(f[3]);
        // The wind card pushes enemies instead of firing projectiles, so its volley column is 0.
        if (wind)
            EXPECT_EQ(volley, 0);
        else
            EXPECT_GE(volley, 1);
        const double damage = std::stod(f[4]);
        EXPECT_GT(damage, 0);
        // Equality is allowed because a level below the volley cap adds projectiles and leaves the
        // damage per hit alone.
        if (level > 4) EXPECT_GE(damage, lastDamage);
        EXPECT_GT(std::stod(f[5]), 0) << "the card hurts the stream";
        const double hold = std::stod(f[6]);
        EXPECT_GT(hold, 5) << "units need seconds to walk to the fortress";
        EXPECT_LE(hold, 600);
        lastGold = gold;
        lastDamage = damage;
    }
    std::ifstream svg(chart);
    std::stringstream text;
    text << svg.rdbuf();
    EXPECT_EQ(text.str().rfind("<svg", 0), 0u);
    EXPECT_NE(text.str().find("wiz_feather"), std::string::npos) << "each card's line is named";
}

TEST(CardPower, RefusesBadOptionsWithExitTwo) {
    for (const char* args : {"--levels 0-3", "--levels 5-2", "--cards nobody", "--seeds 0", "--jobs x", "--frobnicate",
                             "--data-dir /nonexistent/deckguard-data"}) {
        SCOPED_TRACE(args);
        std::string out;
        // Error output is merged into the captured text because the message is searched for there.
        EXPECT_EQ(RunCommand(kBinary + " --card-power " + args + " 2>&1", &out), 2) << out;
        EXPECT_NE(out.find("deckguard: "), std::string::npos) << out;
    }
}

}  // namespace
