// SPDX-License-Identifier: MIT
#pragma once
// The card power table (--card-power): each of the twelve cards alone holds the fortress of the real battle scene
// against an endless stream of one middle enemy kind whose rate rises over time, at every level from 1 to 20 and on
// a few seeds, and the table tells how long the fortress held, what the levels cost and what they deal.
#include <string>
#include <vector>

namespace app {

struct CardPowerRow {
    std::string card;
    int level = 0;
    long long goldSpent = 0;  // the unlock and every upgrade up to this level, at the lobby's prices
    int volley = 0;           // projectiles a volley releases (drones for the swarm; 0 for the wind push)
    int damagePerHit = 0;
    double damagePerSecond = 0;  // health taken from the enemies over the hold, per second (mean of the seeds)
    double holdSeconds = 0;      // game seconds until the fortress fell (mean of the seeds)
};

struct CardPower {
    /// The CSV header of the table.
    static constexpr const char* Header =
        "card,level,gold_spent,volley,damage_per_hit,damage_per_second,hold_seconds";
    /// True when the command line asks for the card power table.
    static bool Asked(int argc, char** argv);
    /// Prints the table the command line asks for; the process's exit code.
    static int Main(int argc, char** argv);
    /// The table as CSV, header first.
    static std::string Csv(const std::vector<CardPowerRow>& rows);
    /// An SVG chart of hold seconds by level, one line per card.
    static std::string Chart(const std::vector<CardPowerRow>& rows, const std::string& subtitle);
};

}  // namespace app
