// The slot manager, on the slot area's trigger volume. Every physics step it tests the slot
// patterns (1+2, 2+3, 1+3, 1+2+3): a ten of the current family schedules its merge operation by
// name 0.25 s later, a pair above ten or a triple that is not ten shows the not-ten sign. Its
// trigger handlers choose the family, place accepted pieces into the first free slot and bounce
// the rest. A merge flies the pieces to the animation centre and destroys them, then the door
// animation shows the family's ten model with two pooled particle effects, pays the multiplier in
// diamonds, refills the multiplier line, opens the doors, spins the ten model away and closes
// them. Every frame it holds the multiplier line's tweens while the pause panel is open.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class Slot;
class Image;
class Text;
class WorldText;
class DiamondManager;
class Tween;

// The ten model of one family, shown when a set of that family merges.
struct TenModelClass {
    ObjectRef model;           // template
    Vec3 modelRotation{0.0f};  // Euler degrees

    static void describe(RecordBuilder<TenModelClass>& b);
};

class SlotManager : public ComponentOf<SlotManager> {
  public:
    ObjectRef pauseMenu;
    ObjectRef slot1, slot2, slot3;  // objects carrying Slot
    ObjectRef not10Image;           // object carrying OnEnableDisableScale
    // The sign's label, which says why a set was refused: its sum ("4 + 8 = 12"), or one of the
    // two messages below. Without it the sign shows as authored.
    Ref<Text> not10Text;
    std::string otherFamilyMessage;  // a piece of another family was thrown back
    std::string slotsFullMessage;    // a piece was thrown back because all three slots are full
    bool sumOnce = false;
    bool not10ShownOnce = false;
    ObjectRef animationCenter;
    ObjectRef sumParticle, sumParticle2;
    ObjectRef door1, door2;
    float door1Open = 0.0f, door1Close = 0.0f, door2Open = 0.0f, door2Close = 0.0f;
    float doorOpenCloseTime = 0.0f;
    float sumScaleDownTime = 0.0f;
    float moveToCenterTime = 0.0f;
    float moveToSlotTime = 0.0f;
    float waitBeforeFallTime = 0.0f;
    float rotateTime = 0.0f;
    int modelID = 0;  // current family, 0 = none chosen
    std::vector<ObjectRef> bouncePlacements;
    std::vector<TenModelClass> tenModels;  // indexed by family
    Vec3 bounceForce{0.0f};
    Vec3 bounceScale{0.0f};
    Ref<DiamondManager> diamondManager;
    ObjectRef meta;  // told of every merge (game/meta/play_events.h); may be unset
    float waitBetweenDiamondsTime = 0.0f, diamondMoveDuration = 0.0f, diamondWaitBeforeMove = 0.0f,
          diamondAppearTime = 0.0f;
    int diamondNumber = 0;
    Ref<Image> multiplierFill;
    Ref<WorldText> multiplierText;  // the multiplier; paid diamonds appear where it stands
    std::vector<ObjectRef> fullSlots, emptySlots;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<SlotManager>& t);

    void start() override;      // names missing slots and sign once
    void fixedStep() override;  // sum detection
    void update() override;     // multiplier pause
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    void modelIDReset();
    void Play(HapticType vibrationType);
    // Shows the not-ten sign with the refused sum for a moment, once until a collider leaves the
    // slot area.
    void Not10();
    // Throws a refused piece out of the slot area and punches the pieces lying in the slots.
    void BounceBack(ObjectRef other);

    // Merge operations, reached by delayed call by name. Each starts only if no merge is under
    // way and the slots' full-or-empty pattern is still its own.
    void SumAnimationForSlot1Slot2();
    void SumAnimationForSlot2Slot3();
    void SumAnimationForSlot1Slot3();
    void SumAnimationForSlot1Slot2Slot3();
    // The end of every merge: ten model, particles, payout, doors. Overlapping runs are
    // independent.
    void DoorAnimation();

    // Restarts the multiplier line after paying `multiplier`: full at once, then a drain whose
    // length and shown multiplier follow the drain table; a drain that runs out shows "1".
    void FillMultiplierLine(int multiplier);
    // Empties the line at once and shows "1" (every level start).
    void killMultiplierMotion();
    // Flies `diamondNumber` diamonds from the multiplier label to the in-level counter.
    void SendDiamonds(int diamondNumber);

    // Slot 1, 2 or 3 (the Slot on slot1/slot2/slot3), null when unset.
    Slot* slot(int n) const;
    // The first of slots 1..3 with an empty record, 0 when none or while a merge is under way.
    int firstFreeSlot() const;
    bool allSlotsFull() const;
    // Takes the piece into slot n: turns it to its carrying rotation and moves it onto the slot.
    void placeIntoSlot(Object& piece, int n);
    // Merges whose door animation has started since the component was made.
    int merges() const { return merges_; }

  private:
    struct MergePattern;
    struct DoorRun;

    // The slot patterns that merge, in one table (slot_manager.cpp): it drives the detection,
    // the operations' registration and the merges.
    static const MergePattern kMergePatterns[];

    // Tests the pieces of a pattern the slots show: a ten of the current family schedules its
    // merge, a set that cannot become ten shows the sign.
    void sum(const MergePattern& pattern);
    // The merge of the pattern whose operation is `operation`.
    void mergeAs(void (SlotManager::*operation)());
    void merge(const MergePattern& pattern);
    void emptySlot(int n);
    Tween flyToCenter(ObjectRef piece);
    Tween moveDoor(const ObjectRef& door, float x, bool linear);
    void doorsOpen(DoorRun run);
    void spinAway(DoorRun run);
    void closeDoors(DoorRun run);
    int shownMultiplier() const;
    // The multiplier as a number, and on its label.
    void showMultiplier(int multiplier);
    Tween fillLine(float from, float to, float seconds);
    // The face values lying in the slots, left to right, joined as a sum: "4 + 8 = 12".
    std::string slottedSum() const;
    // Pops the sign in with `message` unless it already shows it, and out again a moment later.
    void showSign(const std::string& message);

    int merges_ = 0;
    int multiplier_ = 1;       // what a merge pays now; multiplierText shows it
    std::string signShowing_;  // the message on the sign while it is up
    bool signUp_ = false;
    std::string sumShown_;  // the refused set last told, until the slots hold fewer than two
    int signShows_ = 0;     // counts shows, so that only the latest one takes the sign down
};

}  // namespace th
