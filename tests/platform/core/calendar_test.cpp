#include "platform/core/calendar.h"

#include <gtest/gtest.h>

namespace th {
namespace {

TEST(Calendar, TheLocalDayTurnsAtLocalMidnightOnEitherSideOfGreenwich) {
    constexpr int64_t kHour = 3600;
    constexpr int64_t kJan1 = 1798761600;  // 2027-01-01 00:00 UTC
    const struct {
        int64_t utc;
        int offset;
        int date;
    } cases[] = {
        {kJan1, 0, 20270101},
        {kJan1 - 1, 0, 20261231},
        {kJan1 - 1, 1, 20270101},                       // a second east of Greenwich's midnight
        {kJan1 + 5 * kHour, -5 * kHour - 1, 20261231},  // New York, a second before midnight
        {kJan1 + 5 * kHour, -5 * kHour, 20270101},
        {kJan1 - 14 * kHour, 14 * kHour, 20270101},  // the first zone to reach the new year
        {0, 0, 19700101},
        {-1, 0, 19691231},
        {951782400, 0, 20000229},  // a leap day of a century
    };
    for (const auto& c : cases) {
        const FixedCalendar calendar(c.utc, c.offset);
        EXPECT_EQ(dateNumber(localDay(calendar)), c.date) << c.utc << " at " << c.offset;
    }
}

}  // namespace
}  // namespace th
