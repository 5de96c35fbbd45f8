/*
 * Records game start and finish events in two ways: in a bounded in-memory queue read through
 * cursors, and as JSON lines appended to a file that is moved aside when it grows too large. In
 * the file version a null file_ means output is off, and write() then drops events silently.
 * Failures to open or write are logged and not thrown, so the game carries on without analytics.
 */
#include "platform/sinks/analytics.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>

namespace th {

namespace {

// The result has the form 2024-01-02T03:04:05Z, 20 characters, which fits the buffer with its
// terminator.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

}  // namespace

Analytics::~Analytics() = default;

void RecordingAnalytics::gameStarted(const std::string& levelName) {
    record({"game_started", levelName, false, 0});
}

void RecordingAnalytics::gameFinished(bool completed, int score, const std::string& levelName) {
    record({"game_finished", levelName, completed, score});
}

// Each call adds one event, so removing at most one keeps the queue within kCapacity. first_ is
// the running number of the oldest event kept and goes up with each removal, so event numbers
// never shift.
void RecordingAnalytics::record(AnalyticsEvent event) {
    events_.push_back(std::move(event));
    if (events_.size() > kCapacity) {
        events_.pop_front();
        ++first_;
    }
}

// Cursors are running event numbers, not queue positions. With first_ at 100 and five events held,
// cursor 103 gives start 3 and returns events 103 and 104. A cursor older than first_ starts at
// the oldest event left, and one past the end returns nothing.
std::vector<AnalyticsEvent> RecordingAnalytics::since(size_t cursor, size_t* next) const {
    const size_t start = cursor > first_ ? cursor - first_ : 0;
    std::vector<AnalyticsEvent> out;
    if (start < events_.size()) {
        out.assign(events_.begin() + static_cast<ptrdiff_t>(start), events_.end());
    }
    if (next) *next = this->cursor();
    return out;
}

void RecordingAnalytics::clear() {
    // Counts the cleared events as passed, so cursors handed out earlier still point to the right
    // place afterwards.
    first_ += events_.size();
    events_.clear();
}

JsonLinesAnalytics::JsonLinesAnalytics(const std::filesystem::path& file, Log& log)
    : path_(file), log_(log) {
    std::error_code ec;
    // An error here is not checked, because opening the file then fails too and openFile() logs
    // it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (openFile() && size() >= kMaxFileBytes) rotate();
}

bool JsonLinesAnalytics::openFile() {
    // "a": every write goes to the end, even if another process appended meanwhile.
    file_ = std::fopen(path_.c_str(), "ae");
    if (!file_) {
        log_("analytics: cannot open '" + path_.string() +
             "' for appending: " + std::strerror(errno) + "; events are dropped");
    }
    return file_ != nullptr;
}

// The position of an append stream is not its size everywhere: musl's starts at 0, and node's
// file system leaves it where it was before the append. Seeking moves no write: they all append.
long JsonLinesAnalytics::size() {
    std::fseek(file_, 0, SEEK_END);
    return std::ftell(file_);
}

// Moves the full file to the same name plus ".1" and opens a new one. If the move fails, the old
// file is reopened and keeps growing, and the next write tries again.
void JsonLinesAnalytics::rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_.string() + ".1", ec);
    if (ec)
        log_("analytics: cannot move '" + path_.string() + "' aside: " + ec.message() +
             "; appending to it");
    openFile();
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (file_) std::fclose(file_);
}

void JsonLinesAnalytics::gameStarted(const std::string& levelName) {
    write({"game_started", levelName, false, 0});
}

void JsonLinesAnalytics::gameFinished(bool completed, int score, const std::string& levelName) {
    write({"game_finished", levelName, completed, score});
}

void JsonLinesAnalytics::write(const AnalyticsEvent& event) {
    if (!file_) return;
    nlohmann::json j{{"event", event.name}, {"level", event.level}};
    // The start event carries only filler values for completed and score, so they are left out of
    // its line.
    if (event.name == "game_finished") {
        j["completed"] = event.completed;
        j["score"] = event.score;
    }
    j["time"] = utcNow();
    // Level names come from content files; invalid UTF-8 must not throw mid-game.
    const std::string line =
        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Flushing after each event hands the line to the system at once and brings a failed write to
    // light here, while the event is at hand.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        log_("analytics: cannot write '" + path_.string() + "': " + std::strerror(errno) +
             "; events are dropped from now on");
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    // Checked after the write, so a file may pass the limit by part of one line but no event is
    // split between two files.
    if (size() >= kMaxFileBytes) rotate();
}

}  // namespace th
