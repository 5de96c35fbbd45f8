// The debug log: plain strings without levels. Every line is kept (up to a cap) so that tests and
// the automation driver can read what was said since a cursor; lines can also be echoed to stderr.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace th {

class Log {
public:
    void operator()(std::string line);

    // Lines with absolute index >= cursor; `next` receives the cursor to pass next time.
    std::vector<std::string> since(size_t cursor, size_t* next = nullptr) const;
    size_t cursor() const { return first_ + lines_.size(); }
    bool contains(std::string_view text) const;
    size_t count(std::string_view line) const;  // exact matches
    void clear();

    bool echo = false;          // also print each line to stderr
    size_t capacity = 200000;  // oldest lines are dropped beyond this

private:
    std::deque<std::string> lines_;
    size_t first_ = 0;
};

}  // namespace th
