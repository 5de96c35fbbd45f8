// The tenheap executable: options, world setup and its modes (window, headless, driver, play).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/world/world.h"

namespace th {

struct AppOptions {
    std::filesystem::path scene;  // --scene FILE
    std::string saveDir;  // --save-dir DIR (else TENHEAP_SAVE_DIR, XDG_DATA_HOME, ~/.local/share)
    uint64_t seed = 1;    // --seed N
    std::optional<bool> window;    // --window / --headless; unset: window when a display is there
    bool drive = false;            // --drive: automation driver on stdin/stdout
    int playLevel = -1;            // --play-level N: headless scripted play of one level
    std::filesystem::path script;  // --script FILE: scripted input
    std::filesystem::path screenshot;  // --screenshot FILE
    int frames = -1;                   // --frames N: stop after N frames
    float seconds = -1.0f;             // --seconds S: stop after S seconds of game time
    bool verbose = false;              // --verbose: echo the debug log to stderr, draw debug lines
    bool timings = false;              // --timings: print frame timings at exit
    bool help = false;
};

// Parses the command line; on a bad value returns nullopt with one message naming the flag.
std::optional<AppOptions> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

// A world with the store, analytics and every component type, and the scene loaded.
// Returns null (after printing the log's reason) when the scene cannot be loaded.
std::unique_ptr<World> makeWorld(const AppOptions& options);

int runHeadless(World& world, const AppOptions& options);
int runWindow(World& world, const AppOptions& options);
int runDrive(World& world, const AppOptions& options);
// The driver's requests served in a window: the game moves only by requests, and the window shows
// each frame they run (so real time never advances it). Returns the exit status.
int runDriveWindow(World& world, std::FILE* answers);
int runPlay(World& world, const AppOptions& options);

bool displayAvailable();

}  // namespace th
