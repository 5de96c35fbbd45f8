// An autoplay player. It sees only what the screen shows (lookAt) and acts only through the
// primary pointer, by appending press, move and release events to the scripted input source the
// world reads, at the pace it is given: a reaction delay, then a carry from the piece to the slot
// row at a human speed. It picks a family and a ten among the pieces it can reach (a pair when it
// can, else a triple), completes the ten in the slots, takes a piece back out when the ten can no
// longer be completed, moves a piece aside when nothing it sees makes a ten, and presses the
// magnet and the freeze when it is stuck and their buttons are there. Told to, it does only what a
// tutorial's hand shows instead.
//
// Call tick() once before every frame. The menus are the caller's: press() taps a button.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/bot/bot_pace.h"
#include "game/bot/perception.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/world/world.h"

namespace th {

struct BotStats {
    int placed = 0;     // drops that came to lie on a slot
    int bounces = 0;    // drops that did not
    int takenBack = 0;  // pieces taken back out of the slots
    int shuffles = 0;   // pieces moved aside to uncover others
    int merges = 0;
    int magnets = 0, freezes = 0;  // presses of the power-up buttons
};

// A ten that left the slots: its face values and the multiplier label just before it went.
struct BotMerge {
    std::vector<int> values;
    std::string multiplier;
};

class Bot {
  public:
    Bot(World& world, ScriptedInput& input, BotPace pace, uint64_t seed);

    // Looks at the screen and, when it is free to act, decides and schedules a gesture.
    void tick();
    // Taps the shown button that does `operation` after the reaction delay; false when none.
    bool press(std::string_view operation);
    bool busy() const;

    const BotStats& stats() const { return stats_; }
    const View& view() const { return view_; }
    // Ids of the pieces it could reach at some moment (a piece never in it was never reachable).
    const std::set<uint64_t>& reached() const { return reached_; }

    // Only what a tutorial's hand shows: the piece under its press, let go where it lets go; no
    // move of its own while no hand shows.
    bool followHand = false;

    // What the bot does, as it happens ("placed 4 in slot 1", ...).
    std::function<void(const std::string&)> onSay;
    std::function<void(const BotMerge&)> onMerge;

  private:
    enum class Watch { None, Drop, TakeBack, Shuffle, Button };

    double now() const;
    void say(const std::string& what);
    void noteMerges();
    void decide();
    void followTheHand();
    // The pieces of a ten to drag next, the first of them first; empty when there is none.
    std::vector<SeenPiece> plan() const;
    void drag(const SeenPiece& piece, Vec2 to, Watch watch);
    void tap(Vec2 at, Watch watch);
    Vec2 asidePoint();
    bool stuck();
    void settleWatch();
    void noteRow();  // adds the pieces seen on the slots

    World& world_;
    ScriptedInput& input_;
    BotPace pace_;
    Random random_;
    View view_;      // the last look
    View seen_;      // the last full look, with the pieces in reach
    View previous_;  // the full look before it, to tell resting pieces from moving ones
    BotStats stats_;
    std::set<uint64_t> reached_;
    // Every piece it has seen in reach and that is still there, as it last saw it: what it
    // remembers of the heap when it weighs a ten.
    std::map<uint64_t, SeenPiece> known_;  // by object id

    double readyAt_ = 0.0;     // no new decision before this time
    double gestureEnd_ = 0.0;  // the last scheduled event
    Watch watch_ = Watch::None;
    ObjectRef watched_;
    int watchedValue_ = 0;
    double watchUntil_ = 0.0;
    // Pieces dropped on or seen on the slots, with their values, until they merge (are gone),
    // are taken back or bounce.
    std::vector<std::pair<ObjectRef, int>> inRow_;
    std::optional<Vec2> heapCentre_;
    std::string watchedButton_;
    int shownBefore_ = 0;               // pieces shown before a magnet press
    std::optional<float> clockBefore_;  // the clock before a freeze press
    int magnetTries_ = 0, freezeTries_ = 0;
    double stuckSince_ = -1.0;
    double lastMerge_ = -1e9;
    double rowWaitSince_ = -1.0;
};

}  // namespace th
