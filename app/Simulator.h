#pragma once
// The balance simulator (--simulate): plays many seeded headless battles of the game, each in a process of its
// own started from this very program, several at a time, and sums them up per level as a table and a chart.
// --levels A-B plays every level of a range with fixed cards; --campaign climbs fresh saves through every level
// with the built-in climb player, shopping between battles.

namespace app {

struct Simulator {
    /// True when the command line asks for a simulation.
    static bool Asked(int argc, char** argv);
    /// Runs the simulation the command line asks for; the process's exit code.
    static int Main(int argc, char** argv);
};

}  // namespace app
