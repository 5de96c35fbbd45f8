// What the player did, as the meta-game counts it: the flow, the slots and the power-ups tell
// the components of their authored `meta` object (the records and the daily challenges), which
// take it through PlayListener.
#pragma once

#include "platform/scene/scene.h"

namespace th {

struct PlayEvent {
    enum class Kind {
        LevelStarted,    // level
        Merge,           // value: the multiplier the merge paid
        LevelCleared,    // level, secondsLeft, secondsTaken (-1 without a clock)
        DiamondsBanked,  // level, value: the level's diamonds
        PowerUpUsed,     // value: 0 magnet, 1 freeze
    };
    Kind kind = Kind::Merge;
    int level = 0;
    int value = 0;
    float secondsLeft = -1.0f;
    float secondsTaken = -1.0f;
};

class PlayListener {
  public:
    virtual ~PlayListener() = default;
    virtual void onPlay(const PlayEvent& event) = 0;
};

// Tells every PlayListener component of `meta`; nothing when it is not set.
void tellMeta(ObjectRef meta, const PlayEvent& event);

}  // namespace th
