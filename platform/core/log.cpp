/*
 * Keeps recent lines in a deque. first_ is the absolute index of the oldest one and grows with
 * each line dropped, so cursors stay valid. warn() also logs its text through operator().
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace th {

namespace {

constexpr std::string_view kCut = " [...]";

}  // namespace

void Log::operator()(std::string line) {
    if (line.size() > kMaxLineBytes) {
        // Room is left for the marker: 4090 bytes and its 6 make 4096.
        line.resize(kMaxLineBytes - kCut.size());
        line += kCut;
    }
    if (echo) std::fprintf(stderr, "%s\n", line.c_str());
    lines_.push_back(std::move(line));
    while (lines_.size() > capacity) {
        lines_.pop_front();
        ++first_;
    }
}

void Log::warn(std::string text, std::string banner) {
    // With `echo` set, operator() prints the text, so it is not printed twice.
    if (echoWarnings && !echo) std::fprintf(stderr, "tenheap: warning: %s\n", text.c_str());
    (*this)(text);
    warnings_.push_back({std::move(text), std::move(banner)});
    ++warningCount_;
    if (warnings_.size() > kMaxWarnings) warnings_.pop_front();
}

std::vector<std::string> Log::since(size_t cursor, size_t* next) const {
    std::vector<std::string> out;
    // With first_ at 5, cursor 8 starts at 3 and an outdated cursor 3 at 0.
    const size_t start = cursor > first_ ? cursor - first_ : 0;
    for (size_t i = start; i < lines_.size(); ++i) out.push_back(lines_[i]);
    if (next) *next = this->cursor();
    return out;
}

bool Log::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

size_t Log::count(std::string_view line) const {
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void Log::clear() {
    first_ += lines_.size();
    lines_.clear();
}

}  // namespace th
