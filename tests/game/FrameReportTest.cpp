// SPDX-License-Identifier: MIT
// The real program's frame report: its header, one line per frame naming the scene drawn, and the slowest-frames
// tool reading it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/Harness.h"

using namespace testing_support;

namespace {

const std::string kBinary = DECKGUARD_BINARY;

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(FrameReport, EveryFrameGetsALineWithItsSceneAndThreeTimes) {
    const std::string dir = TempDir("frame-report");
    const std::string report = dir + "/frames.csv";
    // The loading scene hands over to the lobby after its hundred frames and its held full bar.
    ASSERT_EQ(RunCommand(kBinary + " --headless --frames 400 --save-dir " + dir + " --frame-report " + report), 0);
    const std::vector<std::string> lines = LinesOf(report);
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines[0], "frame,scene,logic_ms,draw_ms,present_ms");
    bool sawLoading = false, sawLobby = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::stringstream s(lines[i]);
        std::vector<std::string> cells;
        for (std::string c; std::getline(s, c, ',');) cells.push_back(c);
        ASSERT_EQ(cells.size(), 5u) << lines[i];
        EXPECT_EQ(cells[0], std::to_string(i));
        sawLoading = sawLoading || cells[1] == "Loading";
        sawLobby = sawLobby || cells[1] == "Lobby";
        for (int c = 2; c < 5; ++c) EXPECT_GE(std::stod(cells[c]), 0.0) << lines[i];
    }
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(sawLobby);

    std::string out;
    ASSERT_EQ(RunCommand(std::string(DECKGUARD_TEST_FIXTURES) + "/../../tools/slowest-frames " + report + " 3", &out), 0) << out;
    EXPECT_NE(out.find("logic+draw"), std::string::npos) << out;
    EXPECT_NE(out.find("Lobby"), std::string::npos) << out;
}

TEST(FrameReport, AnUnwritableReportIsRefusedBeforeTheFirstFrame) {
    std::string out;
    // A save folder of its own: the player's may be held by a copy of the game running beside the tests.
    const std::string dir = TempDir("frame-report-bad");
    EXPECT_EQ(RunCommand(kBinary + " --headless --frames 1 --save-dir " + dir + "/save --frame-report " + dir +
                             "/no/such/folder/f.csv 2>&1",
                         &out),
              2);
    EXPECT_NE(out.find("cannot write the frame report"), std::string::npos) << out;
}
