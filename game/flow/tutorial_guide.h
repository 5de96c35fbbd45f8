// The lesson of a tutorial level, copied with its pieces under the level root. It shows one short
// step at a time on the hint panel and moves a pointing hand from a piece that fits onto the
// first free slot, again and again until the player does it. Steps end by merges or by time, as
// authored; while the slots hold a set that cannot become ten, the undo text and the hand show
// the way back out instead. Hiding the panel and the hand is left to its disabling, so a level
// left half-way takes its lesson with it.
//
// With an idle delay the same guide is the hint of the other levels: the hand shows a move only
// after the player has neither pressed nor made a ten for that long, and goes at the next press.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class SlotManager;
class Text;

struct TutorialStep {
    std::string text;
    bool hand = true;  // the hand shows the next move while this step is up
    // Ends once this many merges have been made since the lesson began (0: not by merges)...
    int merges = 0;
    float seconds = 0.0f;  // ... or after this many seconds (0: not by time)

    static void describe(RecordBuilder<TutorialStep>& b);
};

class TutorialGuide : public ComponentOf<TutorialGuide> {
  public:
    Ref<SlotManager> slotManager;
    ObjectRef panel;  // the hint panel, shown while the lesson runs
    Ref<Text> hint;   // the step's words
    // A UI object moved so that its position is the fingertip; its first child is the sprite.
    ObjectRef hand;
    std::vector<TutorialStep> steps;
    std::string undoText;        // while the slots hold a set that cannot become ten
    Vec3 heapPoint{0.0f};        // where the hand takes a piece back to (world)
    float startDelay = 1.5f;     // seconds before the first step: the heap drops and settles
    float handMoveTime = 0.9f;   // the hand's carry from the piece to the slot
    float handRestTime = 0.45f;  // its rest on the piece before, and on the slot after
    // Seconds after a merge starts its doors before the hand shows again: the ten model is the
    // thing to watch then, and a piece let go before the doors close can lose its slot.
    float mergeShowTime = 1.6f;
    // Seconds without a press or a ten before the hand shows (0: it shows whenever a step has it).
    float idleDelay = 0.0f;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<TutorialGuide>& t);

    void start() override;
    void update() override;
    void onDisable() override;

    // The step shown, -1 before the first and steps.size() once the lesson is over.
    int step() const { return step_; }
    // The text on the hint panel now (the undo text while it is up), empty when it is hidden.
    std::string shownText() const;
    // Where the hand presses and where it lets go, in screen pixels, while it is shown.
    struct Stroke {
        Vec2 from{0.0f}, to{0.0f};
    };
    std::optional<Stroke> stroke() const;

  private:
    struct Move {
        ObjectRef piece;
        Vec3 from{0.0f}, to{0.0f};
        bool operator==(const Move& o) const { return piece == o.piece && to == o.to; }
    };

    void enter(int step);
    bool stepOver() const;
    // The move the hand shows now, if any: a piece back out of a set that cannot become ten, else
    // a piece of the slotted family that leads to a ten, onto the first free slot.
    std::optional<Move> nextMove(bool& undo) const;
    void showText(const std::string& text);
    void placeHand(const std::optional<Move>& move);
    Vec2 screenOf(Vec3 world) const;

    int step_ = -1;
    double stepStart_ = 0.0;
    double started_ = 0.0;
    int mergesAtStart_ = 0;
    int mergesSeen_ = 0;
    double lastMerge_ = -1e9;
    double lastActive_ = 0.0;  // the last press or ten, for the idle delay
    std::string shown_;
    std::optional<Move> move_;
    double strokeStart_ = 0.0;
};

}  // namespace th
