// --record and --replay: a session written as JSON lines (docs/replay.md): a header with the
// seed, scene, options, screen and the progress the session started from; then, frame by frame,
// the frame's length when it changes, the input events the frame applied, the driver requests
// that changed the game other than by input, and a digest of the game's state at every whole
// second of game time (and at the end).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/app.h"
#include "platform/world/world.h"

namespace th {

// A hash of what the game is: every live object's activity, transform and label texts, and the
// stored progress. Equal on two runs exactly when they went the same way (to the bit).
uint64_t stateDigest(World& world);

// The names of the input event kinds in a recording ("down", "move", "keydown", ...).
const char* eventName(InputEvent::Kind kind);
std::optional<InputEvent::Kind> eventKind(std::string_view name);

// A hash of a scene file and the files it includes, to tell a replay its scene has changed; none
// when one of them cannot be read (the load then says why).
std::optional<uint64_t> sceneFileDigest(const std::filesystem::path& scene);
// 16 hex digits, as recordings write digests.
std::string hexDigest(uint64_t digest);

// The records (keys "Record.<name>.<field>") that the session changed since its store held
// `before`, one line each: "record NAME: level L, score S, tenths T, seed X, date D, digest HEX",
// what a board that is sent a record and its recording compares (docs/replay.md).
std::vector<std::string> recordsSet(World& world,
                                    const std::vector<std::pair<std::string, int>>& before);

// Why `record` may not be written in this session: it is a file the session reads or writes (the
// progress store and its journals, the analytics log, the scene or one of its includes, the
// script), compared by device and inode as well as by path. Empty when it may.
std::string recordTargetProblem(const std::filesystem::path& record, const AppOptions& options);

// Each line reaches the file as it is written, so that a session that is killed or crashes
// leaves a recording up to its last frame.
class SessionRecorder {
  public:
    SessionRecorder() = default;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;
    ~SessionRecorder();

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
    // A write that fails is a warning of the world's log at once (stderr, the banner, the
    // driver's info), and the recording stops there: a later line after a lost one would replay
    // a different session.
    void write(const std::string& line);

    std::filesystem::path file_;
    int fd_ = -1;
    World* world_ = nullptr;
    bool failed_ = false;
    bool begun_ = false;
    float lastDt_ = -1.0f;
    int64_t lastSecond_ = 0;
};

}  // namespace th
