// What the automation driver reads of the world's sinks. In drive mode the analytics sink is a tee
// that keeps a record and passes every event on to the analytics file, so that driving a game
// changes nothing it reports.
#pragma once

#include <memory>

#include "platform/sinks/analytics.h"
#include "platform/sinks/haptics.h"

namespace th {

class World;

class TeeAnalytics final : public Analytics {
  public:
    explicit TeeAnalytics(std::unique_ptr<Analytics> forward = nullptr)
        : forward_(std::move(forward)) {}
    void gameStarted(const std::string& levelName) override;
    void gameFinished(bool completed, int score, const std::string& levelName) override;
    const RecordingAnalytics& recording() const { return recording_; }

  private:
    RecordingAnalytics recording_;
    std::unique_ptr<Analytics> forward_;
};

// The record of what the world's sink received, or null when its sink keeps none.
const RecordingAnalytics* analyticsRecord(World& world);
const RecordingHaptics* hapticsRecord(World& world);

}  // namespace th
