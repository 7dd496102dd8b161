// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/analytics/Analytics.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// Exercises two event sinks: one appends a JSON object a line to a file, the other keeps events in
// memory. The file tests share a fixture with a folder path of their own, a log that captures
// instead of printing, and a clock with known output, so a whole file can be compared as text.
// SetUp only works out the path and clears it. A test that needs the folder beforehand creates it,
// while the append test leaves that to the writer.
class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(testing::TempDir()) /
              ("analytics_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; a missing folder is no
        // error here.
        fs::remove_all(dir);
        log.SetEcho(false);
        log.SetCapture(true);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator, so the whole file is read; a file that
        // can't be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A clock that ticks one second per event, from a fixed start.
    engine::TimeSource Ticking() {
        // The clock captures the fixture, so every writer made in one test shares `ticks`: a
        // second writer goes on at 03:04:06 or :07 instead of starting over.
        return [this] { return engine::FormatUtcTime(1797995045 + ticks++); };
    }

    fs::path dir;
    engine::Log log;
    int ticks = 0;
};

TEST_F(AnalyticsTest, FormatsTimesAsUtc) {
    EXPECT_EQ(engine::FormatUtcTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(engine::FormatUtcTime(1797995045), "2026-12-23T03:04:05Z");
    EXPECT_TRUE(std::regex_match(engine::UtcNow(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST_F(AnalyticsTest, WritesOneObjectALineInMemberOrderAndAppendsAcrossRuns) {
    const fs::path file = dir / "analytics.jsonl";
    int written = 0;
    {
        engine::JsonLinesAnalytics analytics(log, file.string(), Ticking());
        analytics.onWritten = [&written] { ++written; };
        analytics.GameStarted(0);
        analytics.GameFinished(true, 30, 1);
    }
    EXPECT_EQ(written, 2);
    {
        // A second writer on the same path stands for the next run. It must append, and its event
        // gets the third tick, 03:04:07.
        engine::JsonLinesAnalytics analytics(log, file.string(), Ticking());
        analytics.GameFinished(false, 0, -1);
    }
    EXPECT_EQ(
        ReadFile(file),
        "{\"event\":\"game_started\",\"level\":0,\"time\":\"2026-12-23T03:04:05Z\"}\n"
        "{\"event\":\"game_finished\",\"won\":true,\"score\":30,\"level\":1,\"time\":\"2026-12-23T03:04:06Z\"}\n"
        "{\"event\":\"game_finished\",\"won\":false,\"score\":0,\"level\":-1,\"time\":\"2026-12-23T03:04:07Z\"}\n");
    EXPECT_TRUE(log.Captured().empty());
}

TEST_F(AnalyticsTest, ALineCutShortEarlierDoesNotSpoilTheNextEvent) {
    const fs::path file = dir / "analytics.jsonl";
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the unfinished line is on disk
    // before the writer starts. It has no newline; the writer has to add one first.
    std::ofstream(file, std::ios::binary) << "{\"event\":\"game_sta";
    engine::JsonLinesAnalytics analytics(log, file.string(), Ticking());
    analytics.GameStarted(2);
    EXPECT_EQ(ReadFile(file),
              "{\"event\":\"game_sta\n"
              "{\"event\":\"game_started\",\"level\":2,\"time\":\"2026-12-23T03:04:05Z\"}\n");
}

TEST_F(AnalyticsTest, AnUnwritableFileIsLoggedOnceAndNeverThrows) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "not a folder";
    // The parent of this path is a regular file, so neither the folder nor the file can be
    // created.
    engine::JsonLinesAnalytics analytics(log, (dir / "file" / "analytics.jsonl").string(), Ticking());
    int written = 0;
    analytics.onWritten = [&written] { ++written; };
    EXPECT_NO_THROW(analytics.GameStarted(0));
    EXPECT_NO_THROW(analytics.GameFinished(true, 30, 0));
    EXPECT_EQ(written, 0);  // nothing reached the file
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "analytics.jsonl"));

    // The one-error limit holds for each writer, so this second one still logs its own failure to
    // the same log.
    engine::JsonLinesAnalytics broken(log, (dir / "ok.jsonl").string(),
                                      []() -> std::string { throw std::runtime_error("clock broke"); });
    EXPECT_NO_THROW(broken.GameStarted(0));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "clock broke"));
}

TEST_F(AnalyticsTest, AFifoInPlaceOfTheFileIsRefusedNotFilled) {
    fs::create_directories(dir);
    const fs::path fifo = dir / "analytics.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    engine::JsonLinesAnalytics analytics(log, fifo.string(), Ticking());
    // Far more than a pipe holds: a write into it would block once it filled.
    for (int i = 0; i < 2000; ++i) analytics.GameStarted(i);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a regular file"));
}

TEST(MemoryAnalytics, KeepsEventsInOrder) {
    engine::MemoryAnalytics analytics;
    analytics.GameStarted(3);
    analytics.GameFinished(false, 12, 3);
    // Stops the test here if the count is wrong, as the lines below index into the list.
    ASSERT_EQ(analytics.Events().size(), 2u);
    EXPECT_EQ(analytics.Events()[0].name, "game_started");
    EXPECT_EQ(analytics.Events()[0].level, 3);
    EXPECT_EQ(analytics.Events()[1].name, "game_finished");
    EXPECT_FALSE(analytics.Events()[1].won);
    EXPECT_EQ(analytics.Events()[1].score, 12);
    EXPECT_EQ(analytics.Events()[1].level, 3);
}

}  // namespace
