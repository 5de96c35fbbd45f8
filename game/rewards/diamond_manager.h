// Pays the player visibly and keeps the reward counters. sendDiamond flies diamonds from a world
// point along a seven-point path (six screen markers, then the counter icon) and adds one to the
// in-level diamond counter for each that arrives. Every frame it shows the stored coins on the
// coin label and drives the chest meter from the stored diamonds: the slider, icon and count
// while the meter is below its maximum, the full chest with its open caption, pulsing, at it.
// While the stored level is 0, each start grants 100 coins.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/schedule/scheduler.h"
#include "platform/sinks/haptics.h"

namespace th {

class Text;

class DiamondManager : public ComponentOf<DiamondManager> {
  public:
    static constexpr int kFirstLevelCoins = 100;
    // The depth, beyond a marker's own z, at which its screen point is taken into the world.
    static constexpr float kPathDepth = 19.0f;

    ObjectRef diamondUI;  // the counter icon: the flight's last point, punched on each arrival
    ObjectRef pathObj0, pathObj1, pathObj2, pathObj3, pathObj4, pathObj5;  // screen markers
    ObjectRef diamondObject;                                               // template
    ObjectRef diamondParticle;                                             // read by no operation
    Vec3 diamondFinalDestination{0.0f};  // recomputed for every diamond
    Vec3 path0{0.0f}, path1{0.0f}, path2{0.0f}, path3{0.0f}, path4{0.0f}, path5{0.0f};
    Vec3 path6{0.0f};                       // read by no operation
    std::vector<Vec3> path{7, Vec3(0.0f)};  // the waypoints handed to the flight
    Vec3 diamondRotation{0.0f};             // Euler degrees of a new diamond
    Vec3 particleRotation{0.0f};            // read by no operation
    Ref<Text> diamondText;                  // in-level diamond counter
    // The chest meter.
    ObjectRef chestObject;         // with an Image: the chest, pulsing while full
    ObjectRef chestDiamondSlider;  // with a Slider: its maximum is a full chest
    ObjectRef diamondIMGObject, chestIconEmpty, chestIconFull, diamondChestText, openText;
    Ref<Text> chestDiamondText;
    Ref<Text> coinText;
    std::string chestEmptyBg, chestFullBg;  // sprites of chestObject's Image
    Vec3 chestPunchScale{0.0f};
    float chestPunchTime = 1.0f;  // seconds
    bool punchScaled = false;     // a pulse of the full chest is running
    Ref<Text> levelText;          // read by no operation

    static const TypeInfo& Type();
    static void describe(TypeBuilder<DiamondManager>& t);

    void start() override;   // first-level coin bonus
    void update() override;  // ChestCheck, then CoinCheck

    // Sends `diamondNumber` diamonds from `position`; the caller starts the routine on this
    // component. Each diamond appears after diamondAppearTime, rests waitBeforeMoveTime, flies for
    // `duration`; the next appears waitBetweenTime after it (all in seconds).
    Routine sendDiamond(Vec3 position, int diamondNumber, float duration, float waitBetweenTime,
                        float waitBeforeMoveTime, float diamondAppearTime);
    // Diamonds sent and not yet arrived: still to appear, resting or flying. The level-cleared
    // panel banks the counter, so its next button waits for these.
    int diamondsOnTheWay();
    // The diamonds the level has won so far; the in-level counter (diamondText) shows them.
    int diamondsEarned() const { return earned_; }
    void setDiamondsEarned(int diamonds);
    // Shows the stored coins less those still flying to the counter.
    void CoinCheck();
    // Coins already stored that the counter shows only as they land: held by a flight, then
    // landed one share at a time, so that the count rises with the coins instead of before them.
    void holdCoins(int coins) { coinsInFlight_ = std::max(0, coinsInFlight_ + coins); }
    void landCoins(int coins) { coinsInFlight_ = std::max(0, coinsInFlight_ - coins); }
    int coinsInFlight() const { return coinsInFlight_; }
    void ChestCheck();
    // Stores 0 diamonds and runs the slider down from its maximum over one second.
    void EmptyChest();
    // Runs the slider up to its maximum over one second; the stored diamonds are not changed.
    void FillUpChest();
    void Play(HapticType vibrationType);

  private:
    int coinsInFlight_ = 0;

    void updatePath();
    void fly(ObjectRef diamond, float duration, float waitBetweenTime);
    void arrive(ObjectRef diamond, float waitBetweenTime);
    void animateSlider(bool down);

    // The diamonds each running flight has still to make: held by its routine, so that a flight
    // ended early (its routine dropped) counts no more.
    std::vector<std::weak_ptr<const int>> toAppear_;
    std::vector<ObjectRef> flying_;  // made and not yet arrived
    int earned_ = 0;
};

}  // namespace th
