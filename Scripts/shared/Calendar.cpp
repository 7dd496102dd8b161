// SPDX-License-Identifier: MIT
#include "Scripts/shared/Calendar.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Runtime.h"

namespace game {

namespace {
// Turns calendar days between text, day numbers and the following day. Parse is the gate: the
// methods that take a day go through it and compute only with a real date.
bool Leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(long long y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

bool Parse(const std::string& t, long long& y, int& m, int& d) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    // Digits are checked first, so the number conversions below cannot throw.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return false;
    y = std::stoll(t.substr(0, 4));
    m = std::stoi(t.substr(5, 2));
    d = std::stoi(t.substr(8, 2));
    // The month is tested before DaysIn uses it as an index.
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}
}  // namespace

std::string Calendar::Today(engine::Runtime& rt) {
    // An empty fixedDay counts as no fixed day.
    if (const Calendar* c = rt.Get<Calendar>(); c && !c->fixedDay.empty()) return c->fixedDay;
    return LocalToday();
}

std::string Calendar::LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool Calendar::IsDay(const std::string& text) {
    long long y;
    int m, d;
    return Parse(text, y, m, d);
}

bool Calendar::DayNumber(const std::string& day, long long& out) {
    long long y;
    int m, d;
    if (!Parse(day, y, m, d)) return false;
    // Days from the civil calendar's own count (after Howard Hinnant's days_from_civil).
    y -= m <= 2;
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 +
    // 135080 - 719468 = 0.
    out = era * 146097 + doe - 719468;
    return true;
}

std::string Calendar::NextDay(const std::string& day) {
    long long y;
    int m, d;
    if (!Parse(day, y, m, d)) return day;
    // 2027-12-31 gives day 32, then month 13, and so 2028-01-01.
    if (++d > DaysIn(y, m)) {
        d = 1;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", y, m, d);
    return text;
}

}  // namespace game
