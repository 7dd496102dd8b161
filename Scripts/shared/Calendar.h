// SPDX-License-Identifier: MIT
#pragma once
// The calendar day the game counts its daily reward by: the local clock's day, or a day fixed for the whole run
// (--date, a recorded run's day), so that tests and the simulator play any day they like.
#include <string>

namespace engine {
class Runtime;
}

namespace game {

class Calendar {
public:
    explicit Calendar(std::string day = "") : fixedDay(std::move(day)) {}

    /// YYYY-MM-DD for the whole run; empty: the local clock's day at each reading.
    std::string fixedDay;

    /// Today: the run's fixed day when it has one, else the local clock's.
    static std::string Today(engine::Runtime& rt);
    /// The local clock's day, YYYY-MM-DD.
    static std::string LocalToday();
    /// True for a real day written YYYY-MM-DD (2027-02-29 is not one).
    static bool IsDay(const std::string& text);
    /// Days from 1970-01-01 to a day (negative before it); false when the text is not a day.
    static bool DayNumber(const std::string& day, long long& out);
    /// The day after a day, YYYY-MM-DD (the text itself when it is not a day).
    static std::string NextDay(const std::string& day);
};

}  // namespace game
