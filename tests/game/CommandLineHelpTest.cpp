// SPDX-License-Identifier: MIT
// The command line answers for itself: a refused command line says why in one line and where to look, and --help,
// -h, --version and -V answer at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/Manual.h"
#include "tests/support/Harness.h"

namespace {

using testing_support::RunCommand;

// The tests start the real program with one set of arguments at a time and compare its exit status
// and text. Refusals must exit with 2 and print a reason followed by the pointer to help, while
// help and version requests exit with 0. Expected texts come from the constants and functions of
// app/Manual.h where they exist, so rewording the manual needs no change here.
std::string Program() { return DECKGUARD_BINARY; }

TEST(CommandLine, ARefusedCommandLineSaysWhyInOneLineAndPointsToHelp) {
    // Each is refused while the command line is read, before anything is loaded or saved.
    struct Case {
        const char* args;
        // Matched as the start of the output, so an entry may stop early, as "deckguard: --level"
        // does, and leave the rest of the wording free.
        const char* why;
    } cases[] = {
        {"--no-such-flag", "deckguard: unknown option --no-such-flag"},
        {"-x", "deckguard: unknown option -x"},
        {"--frames many", "deckguard: --frames needs a whole number from 0 to 9223372036854775807"},
        {"--autoplay=sometimes", "deckguard: --autoplay takes first, random, climb or spread"},
        {"--save-dir", "deckguard: --save-dir needs a value"},
        {"--headless=yes", "deckguard: unknown option --headless=yes"},
        {"--level -1", "deckguard: --level"},
        {"--cards all=0", "deckguard: --cards: the level of all must be"},
        {"--simulate --runs x", "deckguard: simulate: --runs needs a whole number"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunCommand(Program() + " " + c.args, &out), 2) << c.args << ": " << out;
        EXPECT_EQ(out.rfind(c.why, 0), 0u) << c.args << ": " << out;
        // Exactly two line ends: one closes the reason, the other the help pointer. A usage dump
        // or a second error would raise the count.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << c.args << ": " << out;
        // The line ends on both sides make sure the pointer fills a line of its own.
        EXPECT_NE(out.find("\n" + std::string(app::kTryHelp) + "\n"), std::string::npos) << c.args << ": " << out;
    }
}

TEST(CommandLine, HelpAndVersionAnswerInTheirShortAndLongForms) {
    std::string help, shortHelp, version, shortVersion;
    ASSERT_EQ(RunCommand(Program() + " --help", &help), 0);
    EXPECT_EQ(help, app::HelpText());
    ASSERT_EQ(RunCommand(Program() + " -h", &shortHelp), 0);
    EXPECT_EQ(shortHelp, help);
    std::istringstream lines(help);
    // Every help line has to fit a terminal 80 columns wide.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const char* part : {"Examples:", "Keys in the window:", "Files:", "Environment:", "Exit status:", "F11"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    ASSERT_EQ(RunCommand(Program() + " --version", &version), 0);
    EXPECT_EQ(version, "deckguard " DECKGUARD_VERSION "\n");
    ASSERT_EQ(RunCommand(Program() + " -V", &shortVersion), 0);
    EXPECT_EQ(shortVersion, version);
    std::string simulator;
    ASSERT_EQ(RunCommand(Program() + " --simulate --help", &simulator), 0);
    EXPECT_NE(simulator.find("--campaign"), std::string::npos) << simulator;
    // --headless belongs to the general options, so finding it here would mean the whole manual
    // was printed.
    EXPECT_EQ(simulator.find("--headless"), std::string::npos) << "the simulator's help is its own part";
}

}  // namespace
