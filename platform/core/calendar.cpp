/*
 * Turns clock time into a local day number and that into a yyyymmdd number, rounding its divisions
 * down so that days before 1970 work too.
 */
#include "platform/core/calendar.h"

#include <ctime>

namespace th {

int64_t SystemCalendar::now() const {
    return static_cast<int64_t>(std::time(nullptr));
}

int SystemCalendar::utcOffset(int64_t utc) const {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

namespace {

// Plain division rounds toward zero: -3600 / 86400 gives 0, where this gives -1, the day before.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

int64_t localDay(const Calendar& calendar) {
    const int64_t utc = calendar.now();
    return floorDiv(utc + calendar.utcOffset(utc), 86400);
}

int dateNumber(int64_t day) {
    // Days to civil date (Howard Hinnant's algorithm).
    const int64_t z = day + 719468;
    // Years here start on 1 March, so a leap day ends its year; day 0 gives era 4, yoe 369, mp 10,
    // hence 19700101.
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return static_cast<int>(y * 10000 + m * 100 + d);
}

}  // namespace th
