// Reading a session recording (docs/replay.md) and playing its frames again. Every value of the
// file is checked before anything runs: a recording is outside input (a file from a bug report),
// so a wrong type, an out-of-range number or a request the recorder never writes is one message
// `FILE:LINE: what was expected`, and the work a recording can ask for is bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/driver/driver.h"
#include "platform/world/world.h"

namespace th {

// A day at 60 frames a second: the most frames one recording may replay.
inline constexpr uint64_t kMaxRecordedFrames = 60ull * 60 * 60 * 24;
inline constexpr uint64_t kMaxRecordingBytes = 256ull << 20;
inline constexpr size_t kMaxRecordingLineBytes = 2u << 20;

struct RecordedFrame {
    std::optional<float> dt;
    std::vector<InputEvent> events;
    std::optional<std::string> digest;
    double time = 0.0;
    std::vector<std::string> requests;  // served after the frame
};

struct RecordingHeader {
    uint64_t seed = 1;
    std::filesystem::path scene;
    std::string sceneDigest;
    bool uiHitTest = false;
    Vec2 screen{0.0f};
    float fixedDeltaTime = 0.02f;
    uint64_t startFrame = 0;
    std::vector<std::pair<std::string, int>> store;
};

struct Recording {
    RecordingHeader header;
    std::map<uint64_t, RecordedFrame> frames;
    uint64_t lastFrame = 0;
    // The recorder wrote its end line; without it the session was cut short (a crash, a kill).
    bool ended = false;
    // Set when a torn last line (a write cut short) was left out.
    std::string warning;
};

// Reads a regular file of at most kMaxRecordingBytes; on failure `error` is one line, naming the
// file (and the line) and what was expected.
std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& error);
// The same from text; `name` names it in messages.
std::optional<Recording> parseRecording(std::string_view text, const std::string& name,
                                        std::string& error);

struct ReplayOutcome {
    uint64_t frames = 0;  // replayed
    int checked = 0;      // digests that matched
    // Set at the first digest that differs.
    std::optional<uint64_t> differsAt;
    std::string digest, recorded;
};

// Plays the recording's frames on `world`, set up as its header says and standing at its start
// frame: events before each frame, requests through `driver` after it, every digest compared.
// `shown` runs after each frame; it returns false to stop (a closed window).
ReplayOutcome replayFrames(World& world, Driver& driver, const Recording& recording,
                           const std::function<bool(float dt)>& shown = {});

}  // namespace th
