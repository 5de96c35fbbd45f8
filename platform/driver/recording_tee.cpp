/*
 * Copies each analytics event into a record before forwarding it, and finds a world's records by
 * the dynamic type of its sinks.
 */
#include "platform/driver/recording_tee.h"

#include "platform/world/world.h"

namespace th {

void TeeAnalytics::gameStarted(const std::string& levelName) {
    recording_.gameStarted(levelName);
    if (forward_) forward_->gameStarted(levelName);
}

void TeeAnalytics::gameFinished(bool completed, int score, const std::string& levelName) {
    recording_.gameFinished(completed, score, levelName);
    if (forward_) forward_->gameFinished(completed, score, levelName);
}

const RecordingAnalytics* analyticsRecord(World& world) {
    Analytics* a = &world.analytics();
    // A tee holds its record as a member and is no RecordingAnalytics itself, so the cast below
    // would give null for it.
    if (auto* tee = dynamic_cast<TeeAnalytics*>(a)) return &tee->recording();
    return dynamic_cast<RecordingAnalytics*>(a);
}

const RecordingHaptics* hapticsRecord(World& world) {
    return dynamic_cast<RecordingHaptics*>(&world.haptics());
}

}  // namespace th
