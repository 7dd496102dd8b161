// SPDX-License-Identifier: MIT
#pragma once
// The balance simulator (--simulate): plays many seeded headless battles of the game in a pool of long-lived worker
// processes of this very program (one per job), each battle in a fresh runtime built from data the worker parsed
// once, and sums them up per level as a table and a chart.
// --levels A-B plays every level of a range with fixed cards; --campaign climbs fresh saves through every level
// with the built-in climb player, shopping between battles.

namespace app {

struct Simulator {
    /// True when the command line asks for a simulation.
    static bool Asked(int argc, char** argv);
    /// Runs the simulation the command line asks for; the process's exit code.
    static int Main(int argc, char** argv);

    /// How a worker plays one job: the program's own run of a command line, its exit code.
    using PlayFunction = int (*)(int argc, char** argv);
    /// True for the command line of a worker the simulator started (the program under the worker's name).
    static bool IsWorker(int argc, char** argv);
    /// A worker's life: reads jobs on fd 3 until it closes, plays each with play() (stdout and stderr going to the
    /// job's output file) with the data files parsed at its first job, and writes each exit code on fd 4.
    static int Worker(PlayFunction play);
};

}  // namespace app
