// SPDX-License-Identifier: MIT
// Seeded runs of the real program: the same seed gives the same state hash, another seed another one.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

const std::string kBinary = DECKGUARD_BINARY;

/// The state-hash line's hex digits of one run of the program (fails the test when the run does not print one).
std::string HashOf(const std::string& args) {
    std::string out;
    const int code = RunCommand("{ " + kBinary + " " + args + " --print-state-hash 2>/dev/null; }", &out);
    EXPECT_EQ(code, 0) << out;
    std::smatch m;
    static const std::regex line("(^|\n)state-hash ([0-9a-f]{16})\n");
    if (!std::regex_search(out, m, line)) {
        ADD_FAILURE() << "no state-hash line in: " << out;
        return "";
    }
    return m[2];
}

/// A seeded battle from a fresh save that has passed the lobby's first-run defaults.
std::string BattleHash(const std::string& name, int seed, int frames) {
    const std::string dir = TempDir(name);
    EXPECT_EQ(RunCommand(kBinary + " --headless --scene Lobby --frames 1 --save-dir " + dir), 0);
    return HashOf("--headless --scene Game --autoplay --seed " + std::to_string(seed) + " --frames " +
                  std::to_string(frames) + " --save-dir " + dir);
}

}  // namespace

TEST(RunHashTest, OneSeedOneHashAnotherSeedAnother) {
    const std::string first = BattleHash("runhash-a", 7, 1500);
    EXPECT_EQ(BattleHash("runhash-b", 7, 1500), first);
    EXPECT_NE(BattleHash("runhash-c", 8, 1500), first);
    // A climb through the lobby's shop too.
    const std::string climb = HashOf("--headless --scene Lobby --autoplay=climb --seed 3 --frames 2500 --save-dir " +
                                     TempDir("runhash-climb-a"));
    EXPECT_EQ(HashOf("--headless --scene Lobby --autoplay=climb --seed 3 --frames 2500 --save-dir " +
                     TempDir("runhash-climb-b")),
              climb);
}

TEST(RunHashTest, TheOptionTakesNoValue) {
    std::string out;
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --print-state-hash=yes", &out), 2);
    EXPECT_NE(out.find("--print-state-hash takes no value"), std::string::npos) << out;
}
