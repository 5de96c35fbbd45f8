// A world as it was loaded, to rewind it to between short sessions on one loaded scene (the
// fuzzers' inputs), at a fraction of the cost of a load. Restored: the scene (SceneSnapshot: the
// same objects, ids and components waiting to start), the pools, the store's values, the log, the
// clock, the fixed-step backlog, the random source, queued input, the screen, the frame-rate
// settings and a fixed calendar's day. What holds run-time state or handles of the scene starts
// afresh: the simulation (Physics::reset, with the snapshot's gravity and ray settings), tweens,
// delayed calls and routines, the pointer press in progress. The store comes back in memory, and
// the haptics, sound, music and analytics sinks come back as new recording sinks with the
// snapshot's on/off settings and track, whatever the world had.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/music.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/pool/object_pool.h"
#include "platform/scene/scene_snapshot.h"
#include "platform/sinks/debug_lines.h"
#include "platform/world/time.h"
#include "platform/world/world.h"

namespace th {

class WorldSnapshot {
  public:
    // None while the scene cannot be taken (a component has started: SceneSnapshot::take), that
    // is, once the world has run a frame.
    static std::optional<WorldSnapshot> take(World& world);

    // Rewinds `world`, the one taken, to the snapshot.
    void restore(World& world) const;

  private:
    WorldSnapshot(World& world, SceneSnapshot scene);

    World* world_;
    SceneSnapshot scene_;
    ObjectPool pools_;
    std::vector<std::pair<std::string, int>> store_;
    Log log_;
    Time time_;
    FixedStepper stepper_;
    Random random_;
    Input input_;
    DebugLines debugLines_;
    FrameRate frameRate_;
    Vec2 screen_;
    std::optional<int64_t> calendarDay_;  // a fixed calendar's
    Vec3 gravity_;
    bool queriesHitTriggers_;
    bool hapticsOn_, soundsOn_, musicOn_;
    MusicId track_;
};

}  // namespace th
