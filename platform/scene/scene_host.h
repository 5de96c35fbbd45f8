// What the scene and the platform's own components reach beyond the scene while it runs: the log,
// the game clock and random source, delayed calls, the sound sink and the pointer. The world
// provides it (world.h); a scene without a host, as in a test of the scene alone, logs nothing
// and runs no delayed calls.
#pragma once

#include <string_view>

#include "platform/audio/sound.h"
#include "platform/core/math.h"

namespace th {

class Component;
class Input;
class Log;
class Random;
struct Time;

class SceneHost {
  public:
    virtual Log& log() = 0;
    virtual Random& random() = 0;
    virtual const Time& time() const = 0;
    virtual Sounds& sounds() = 0;
    virtual Input& input() = 0;
    virtual Vec2 screenSize() const = 0;
    // True while the press in progress is being let go of without a click
    // (World::cancelPointerCapture).
    virtual bool pointerCancelled() const = 0;
    // Calls `operation` on `owner` after `seconds` of game time, unless the owner is gone by then.
    virtual void invoke(Component& owner, std::string_view operation, float seconds) = 0;

  protected:
    ~SceneHost() = default;
};

}  // namespace th
