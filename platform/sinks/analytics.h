// Game analytics events and their sinks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace th {

struct AnalyticsEvent {
    std::string name;  // "game_started" | "game_finished"
    std::string level;
    bool completed = false;  // game_finished only
    int score = 0;           // game_finished only

    bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
  public:
    virtual ~Analytics();
    virtual void gameStarted(const std::string& levelName) = 0;
    virtual void gameFinished(bool completed, int score, const std::string& levelName) = 0;
};

// Keeps the most recent events, readable since a cursor like Log.
class RecordingAnalytics final : public Analytics {
  public:
    static constexpr size_t kCapacity = 10000;

    void gameStarted(const std::string& levelName) override;
    void gameFinished(bool completed, int score, const std::string& levelName) override;

    // Events with absolute index >= cursor; `next` receives the cursor to pass next time.
    std::vector<AnalyticsEvent> since(size_t cursor, size_t* next = nullptr) const;
    size_t cursor() const { return first_ + events_.size(); }
    // Forgets the events; cursors handed out stay valid.
    void clear();

  private:
    void record(AnalyticsEvent event);

    std::deque<AnalyticsEvent> events_;
    size_t first_ = 0;
};

// Appends one JSON object per event to a file (the game uses <save folder>/analytics.jsonl),
// flushed as it is written, e.g.
//   {"event":"game_finished","level":"3","completed":true,"score":120,"time":"2024-05-01T12:00:00Z"}
// Once the file passes kMaxFileBytes it becomes <file>.1 (replacing the one before) and a new
// file is started, so that the two hold the most recent events and no more.
// When the file cannot be opened or written, one log line says so and events are dropped.
class JsonLinesAnalytics final : public Analytics {
  public:
    static constexpr long kMaxFileBytes = 1 << 20;

    // Creates missing parent folders. `log` must outlive the sink.
    JsonLinesAnalytics(const std::filesystem::path& file, Log& log);
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void gameStarted(const std::string& levelName) override;
    void gameFinished(bool completed, int score, const std::string& levelName) override;

    bool writing() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

  private:
    void write(const AnalyticsEvent& event);
    bool openFile();
    long size();
    void rotate();

    std::filesystem::path path_;
    Log& log_;
    std::FILE* file_ = nullptr;
};

}  // namespace th
