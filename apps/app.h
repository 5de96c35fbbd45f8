// The tenheap executable: options, world setup and its modes (window, headless, driver, play,
// verify, replay).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/bot/bot_pace.h"
#include "platform/world/world.h"

namespace th {

class SessionRecorder;

inline constexpr int kReplayVersion = 1;  // of the --record file format (docs/replay.md)
// --verify-levels keeps every run's result until it tables them: --runs and --jobs are bounded.
inline constexpr int kMaxVerifyRuns = 1000;
inline constexpr int kMaxVerifyJobs = 256;

struct AppOptions {
    std::filesystem::path scene;  // --scene FILE
    std::string saveDir;  // --save-dir DIR (else TENHEAP_SAVE_DIR, XDG_DATA_HOME, ~/.local/share)
    uint64_t seed = 1;    // --seed N
    std::optional<bool> window;      // --window / --headless; unset: window when a display is there
    bool drive = false;              // --drive: automation driver on stdin/stdout
    int playLevel = -1;              // --play-level N: the bot plays one level headless
    std::vector<std::string> paces;  // --pace: bot presets (one for --play-level)
    std::filesystem::path script;    // --script FILE: scripted input
    std::filesystem::path screenshot;  // --screenshot FILE
    int frames = -1;                   // --frames N: stop after N frames
    float seconds = -1.0f;             // --seconds S: stop after S seconds of game time
    bool verbose = false;              // --verbose: echo the debug log to stderr, draw debug lines
    bool timings = false;              // --timings: print frame timings at exit
    // --verify-levels [FIRST-LAST]: the bot proves the levels.
    bool verify = false;
    int verifyFirst = 0, verifyLast = -1;  // -1: up to the last definition
    int runs = 5;                          // --runs K
    int jobs = 0;                          // --jobs N; 0: the cores
    std::filesystem::path json, svg;       // --json FILE, --svg FILE
    float minLeft = 0.2f;                  // --min-left F: share of the level's time left
    std::filesystem::path record;          // --record FILE
    std::filesystem::path replay;          // --replay FILE
    bool help = false;
    std::string version;  // set by --version: the text to print
};

// Parses the command line; on a bad value returns nullopt with one message naming the flag.
// `helpText` receives the --help text.
std::optional<AppOptions> parseOptions(int argc, char** argv, std::string& error,
                                       std::string* helpText = nullptr);

// The game world (makeGameWorld) with the player's store and analytics, and the scene loaded.
// Returns null (after printing the log's reason) when the scene cannot be loaded.
std::unique_ptr<World> makeWorld(const AppOptions& options);

// The window's size as it opens, upright as a phone's screen (pixels, before any resize).
inline constexpr int kWindowWidth = 720, kWindowHeight = 1280;

// Each mode runs the world to its end; `recorder` (when --record is given) sees every frame.
int runHeadless(World& world, const AppOptions& options, SessionRecorder* recorder);
// The window mode makes its world itself (makeWorld, on another thread while the window opens);
// `world` receives it, and stays null when the scene cannot be loaded (status 1).
int runWindow(const AppOptions& options, SessionRecorder* recorder, std::unique_ptr<World>& world);
int runDrive(World& world, const AppOptions& options, SessionRecorder* recorder = nullptr);
// The driver's requests served in a window: the game moves only by requests, and the window shows
// each frame they run (so real time never advances it). Returns the exit status.
int runDriveWindow(World& world, std::FILE* answers, SessionRecorder* recorder,
                   const AppOptions& options);
int runPlay(World& world, const AppOptions& options, SessionRecorder* recorder);
int runVerify(const AppOptions& options);
int runReplay(const AppOptions& options);

bool displayAvailable();

}  // namespace th
