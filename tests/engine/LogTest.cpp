#include <gtest/gtest.h>

#include "engine/core/Log.h"

TEST(Log, CapturesLinesWithTheirLevel) {
    engine::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    log.Info("hello");
    log.Error("[LobbyManager] broken");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "broken"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "broken"));
    EXPECT_EQ(log.Count(engine::LogLevel::Info), 1);
}
