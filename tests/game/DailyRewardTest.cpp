// SPDX-License-Identifier: MIT
// The lobby's daily reward: one claim a calendar day, a streak that grows for seven days and starts again after a
// missed day, and a clock turned back that pays nothing twice.
#include <gtest/gtest.h>

#include "Scripts/shared/Calendar.h"
#include "Scripts/lobby/DailyReward.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;
using game::Calendar;
using game::DailyReward;

namespace {

struct Daily {
    Lobby l{{}, "", true};
    DailyReward& reward() const { return *l.rt->activeScene()->FindObjectOfType<DailyReward>(); }
    /// Enters the lobby on a day and lets its board come in.
    void Visit(const std::string& day) {
        l.rt->Get<Calendar>()->fixedDay = day;
        l.Enter();
        l.Seconds(0.5f);
    }
    bool Showing() const { return reward().Showing(); }
    /// Taps the board's claim button as a player would.
    void TapClaim() {
        ASSERT_TRUE(Showing());
        ASSERT_TRUE(l.Tap("dailyCanvas/dailyClaim"));
        l.Seconds(0.1f);
    }
    int Streak() const { return l.prefs().GetInt("dailyStreak", -1); }
    std::string LastDay() const { return l.prefs().GetString("dailyLastDay", "<none>"); }
};

TEST(Calendar, ReadsRealDaysOnly) {
    for (const char* good : {"2027-03-01", "2028-02-29", "2000-02-29", "1999-12-31"}) EXPECT_TRUE(Calendar::IsDay(good)) << good;
    for (const char* bad : {"2027-02-29", "1900-02-29", "2027-13-01", "2027-00-10", "2027-3-1", "27-03-01", "",
                            "2027/03/01", "2027-03-01x", "2027-04-31"})
        EXPECT_FALSE(Calendar::IsDay(bad)) << bad;
    long long a = 0, b = 0;
    ASSERT_TRUE(Calendar::DayNumber("1970-01-01", a));
    EXPECT_EQ(a, 0);
    ASSERT_TRUE(Calendar::DayNumber("2027-02-28", a));
    ASSERT_TRUE(Calendar::DayNumber("2027-03-01", b));
    EXPECT_EQ(b - a, 1) << "across a month's end";
    ASSERT_TRUE(Calendar::DayNumber("2028-03-01", a));
    EXPECT_EQ(a - b, 366) << "across a leap day";
    EXPECT_TRUE(Calendar::IsDay(Calendar::LocalToday()));
}

TEST(DailyReward, AStreakGrowsOverSevenDaysAndStartsAgain) {
    Daily d;
    ASSERT_TRUE(d.Showing()) << "a fresh save is offered day 1";
    const int gold0 = d.l.Gold();
    d.TapClaim();
    EXPECT_FALSE(d.Showing());
    EXPECT_EQ(d.l.Gold(), gold0 + 100);
    EXPECT_EQ(d.Streak(), 1);
    EXPECT_EQ(d.LastDay(), "2027-03-01");
    EXPECT_EQ(d.l.prefs().PendingCount(), 0) << "saved";

    // The amounts of data/scenes/Lobby.json.
    const int gold[] = {150, 200, 250, 300, 400, 600, 100};
    const int gems[] = {1, 0, 1, 0, 2, 5, 0};
    const char* days[] = {"2027-03-02", "2027-03-03", "2027-03-04", "2027-03-05",
                          "2027-03-06", "2027-03-07", "2027-03-08"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(days[i]);
        d.Visit(days[i]);
        const int g = d.l.Gold(), e = d.l.prefs().GetInt("gems", 0);
        d.TapClaim();
        EXPECT_EQ(d.l.Gold(), g + gold[i]);
        EXPECT_EQ(d.l.prefs().GetInt("gems", 0), e + gems[i]);
        EXPECT_EQ(d.Streak(), i < 6 ? i + 2 : 1) << "after day 7 the streak starts again";
        EXPECT_EQ(d.LastDay(), days[i]);
        EXPECT_EQ(d.l.Id("gemsTxt").GetComponent<engine::Text>()->text, std::to_string(e + gems[i]));
    }
}

TEST(DailyReward, OnceADayAMissedDayResetsAndABackwardClockPaysNothing) {
    Daily d;
    d.TapClaim();  // 2027-03-01, day 1
    d.Visit("2027-03-01");
    EXPECT_FALSE(d.Showing()) << "claimed today";
    d.Visit("2027-03-02");
    d.TapClaim();
    EXPECT_EQ(d.Streak(), 2);

    // The clock turned back: yesterday was claimed already, and so was any day before it.
    for (const char* back : {"2027-03-01", "2027-02-20", "2026-12-31"}) {
        SCOPED_TRACE(back);
        const int g = d.l.Gold();
        d.Visit(back);
        EXPECT_FALSE(d.Showing());
        d.reward().Claim();  // even called straight away, it pays nothing
        EXPECT_EQ(d.l.Gold(), g);
        EXPECT_EQ(d.Streak(), 2);
        EXPECT_EQ(d.LastDay(), "2027-03-02") << "the last day claimed never moves back";
    }
    // The streak goes on from the last day claimed.
    d.Visit("2027-03-03");
    d.TapClaim();
    EXPECT_EQ(d.Streak(), 3);

    // A missed day starts again from day 1.
    d.Visit("2027-03-05");
    ASSERT_TRUE(d.Showing());
    const int g = d.l.Gold();
    d.TapClaim();
    EXPECT_EQ(d.Streak(), 1);
    EXPECT_EQ(d.l.Gold(), g + 100);
    EXPECT_EQ(d.LastDay(), "2027-03-05");
}

TEST(DailyReward, AnUnreadableStoredDayCountsAsNeverClaimed) {
    Daily d;
    d.l.prefs().SetString("dailyLastDay", "yesterday");
    d.l.prefs().SetInt("dailyStreak", 5);
    d.Visit("2027-03-10");
    ASSERT_TRUE(d.Showing());
    d.TapClaim();
    EXPECT_EQ(d.Streak(), 1);
    EXPECT_EQ(d.LastDay(), "2027-03-10");
}

}  // namespace
