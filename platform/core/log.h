// The debug log: plain strings without levels. The most recent lines are kept (up to a cap) so
// that tests and the automation driver can read what was said since a cursor; lines can also be
// echoed to stderr.
//
// Warnings are the few events the player must hear of (progress that cannot be saved, a damaged
// save file set aside): each is also a log line, is printed on stderr when `echoWarnings` is set,
// and carries a short banner text for the window.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace th {

struct Warning {
    std::string text;    // the full message, as logged
    std::string banner;  // a short line for the player, e.g. "Progress cannot be saved: disk full"
};

class Log {
  public:
    static constexpr size_t kDefaultCapacity = 10000;
    // Longer lines are cut, so that the cap on lines also bounds the memory.
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxWarnings = 32;

    void operator()(std::string line);
    void warn(std::string text, std::string banner);

    // Lines with absolute index >= cursor; `next` receives the cursor to pass next time.
    std::vector<std::string> since(size_t cursor, size_t* next = nullptr) const;
    size_t cursor() const { return first_ + lines_.size(); }
    bool contains(std::string_view text) const;
    size_t count(std::string_view line) const;  // exact matches
    void clear();

    // The most recent warnings, oldest first; warningCount() counts every warning ever given.
    const std::deque<Warning>& warnings() const { return warnings_; }
    size_t warningCount() const { return warningCount_; }

    bool echo = false;          // also print each line to stderr
    bool echoWarnings = false;  // print warnings to stderr (the executable sets it in every mode)
    size_t capacity = kDefaultCapacity;  // oldest lines are dropped beyond this

  private:
    std::deque<std::string> lines_;
    size_t first_ = 0;
    std::deque<Warning> warnings_;
    size_t warningCount_ = 0;
};

}  // namespace th
