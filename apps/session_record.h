// --record and --replay: a session written as JSON lines (docs/replay.md): a header with the
// seed, scene, options, screen and the progress the session started from; then, frame by frame,
// the frame's length when it changes, the input events the frame applied, the driver requests
// that changed the game other than by input, and a digest of the game's state at every whole
// second of game time (and at the end).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "apps/app.h"
#include "platform/world/world.h"

namespace th {

// A hash of what the game is: every live object's activity, transform and label texts, and the
// stored progress. Equal on two runs exactly when they went the same way (to the bit).
uint64_t stateDigest(World& world);

// The names of the input event kinds in a recording ("down", "move", "keydown", ...).
const char* eventName(InputEvent::Kind kind);
std::optional<InputEvent::Kind> eventKind(std::string_view name);

// A hash of a scene file and the files it includes, to tell a replay its scene has changed.
uint64_t sceneFileDigest(const std::filesystem::path& scene);

class SessionRecorder {
  public:
    // Opens `file` for writing; on failure `error` names the file and why.
    bool open(const std::filesystem::path& file, std::string& error);

    // The header; call once the mode has set the world up, right before its first frame. Whether
    // presses reach the UI widgets first is read from the world (a game world's do, in every
    // mode), so that the replay sets its world up the same way.
    void begin(World& world, const AppOptions& options, std::string_view mode);
    // After every frame.
    void frame(World& world);
    // A driver request line that changes the game without input (click, call, store set).
    void request(World& world, std::string_view line);
    // The final digest; returns false (after one message on stderr) when the file could not be
    // written completely.
    bool finish(World& world);

  private:
    void write(const std::string& line);

    std::filesystem::path file_;
    std::ofstream out_;
    bool begun_ = false;
    float lastDt_ = -1.0f;
    int64_t lastSecond_ = 0;
};

}  // namespace th
