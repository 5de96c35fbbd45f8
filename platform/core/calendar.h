// The wall-clock date, behind an interface so that tests, headless runs and replays set it. The
// game's days (daily goals, the dates of records) turn at the player's local midnight, so the
// calendar gives the local offset from UTC as well as the time.
#pragma once

#include <cstdint>

namespace th {

class Calendar {
  public:
    virtual ~Calendar() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t now() const = 0;
    // Local time minus UTC at `utc`, in seconds (east of Greenwich positive).
    virtual int utcOffset(int64_t utc) const = 0;
};

// The machine's clock and time zone.
class SystemCalendar : public Calendar {
  public:
    int64_t now() const override;
    int utcOffset(int64_t utc) const override;
};

// A calendar that stands still until set: the default of a World, so that a run does not depend
// on the day it runs.
class FixedCalendar : public Calendar {
  public:
    static constexpr int64_t kDefaultTime = 1798761600;  // 2027-01-01 00:00 UTC

    explicit FixedCalendar(int64_t utc = kDefaultTime, int offsetSeconds = 0)
        : utc_(utc), offset_(offsetSeconds) {}
    int64_t now() const override { return utc_; }
    int utcOffset(int64_t) const override { return offset_; }
    void set(int64_t utc) { utc_ = utc; }
    void advance(int64_t seconds) { utc_ += seconds; }
    void setOffset(int offsetSeconds) { offset_ = offsetSeconds; }

  private:
    int64_t utc_;
    int offset_;
};

// The local day of the calendar's present: days since 1970-01-01, counted at local midnight.
int64_t localDay(const Calendar& calendar);
// A day number as yyyymmdd (20270102).
int dateNumber(int64_t day);

}  // namespace th
