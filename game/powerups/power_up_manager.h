// The two power-ups bought with stored counts. The magnet flies a copy of magnetObject in over the
// play area, takes the first combination group under objectsParent, pulls its pieces to its
// landing points (MagnetPlacements), holds them and flies away with them for good. The freeze
// holds the countdown for freezeTime seconds of tween time, with the frost effect shown and a
// pulse of the clock.
//
// Every frame it shows the frost effect, locks the buttons on early levels and shows the stored
// counts "Freeze" and "Magnet". The freeze and the magnet's show hold the clock (holdsClock),
// which the flow reads when it decides whether the clock runs.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class Text;

class PowerUpManager : public ComponentOf<PowerUpManager> {
  public:
    // Levels from which each power-up can be used; below them its lock is shown.
    static constexpr int kMagnetFirstLevel = 6;
    static constexpr int kFreezeFirstLevel = 10;
    // The magnet copy appears at kMagnetEnter, works at kMagnetOver and leaves at kMagnetExit.
    static constexpr Vec3 kMagnetEnter{-10.0f, 10.0f, 0.0f};
    static constexpr Vec3 kMagnetOver{0.0f, 10.0f, 0.0f};
    static constexpr Vec3 kMagnetExit{10.0f, 10.0f, 0.0f};
    static constexpr int kFreezePunchVibrato = 4;

    ObjectRef magnetObject;           // template, carrying MagnetPlacements
    ObjectRef blackness;              // dimming overlay, shown while a magnet is on screen
    Vec3 magnetRotation{0.0f};        // Euler degrees of each magnet copy
    float waitBeforeMoveTime = 2.0f;  // seconds the magnet holds after the pieces arrive
    float moveTime = 1.0f;            // seconds of the flight in and of the flight out
    float objectsSpeed = 1.0f;        // seconds of the pieces' flight to the magnet
    ObjectRef objectsParent;          // the level root: its first child is the group taken
    ObjectRef meta;                   // told of every use (game/meta/play_events.h); may be unset
    float freezeTime = 10.0f;         // seconds
    ObjectRef timer;                  // carrying Timer; pulsed when a freeze starts
    ObjectRef frozeEffect;            // active exactly while frozen
    Vec3 frozePunchScale{0.0f};
    float frozePunchTime = 1.0f;
    ObjectRef pauseMenu;  // while it is open a finished magnet leaves the overlay on
    bool freezeIt = false;
    // Magnet shows on screen. The overlay takes every press while one runs, so the clock waits
    // with the player.
    int magnetsShowing = 0;
    Ref<Text> levelText;  // the current level number, as decimal text
    ObjectRef freezeLock;
    ObjectRef magnetLock;
    ObjectRef freezeButton;  // read by no operation
    ObjectRef magnetButton;  // read by no operation
    Ref<Text> freezeNumberText;
    Ref<Text> magnetNumberText;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<PowerUpManager>& t);

    void start() override;
    void update() override;

    // Spends one stored magnet. Does nothing while none is stored, the magnet is locked, or
    // objectsParent holds no group to take. The overlay goes off when the magnet has gone, unless
    // the pause or times-up panel has opened on it meanwhile.
    void Magnet();
    // Spends one stored freeze. Does nothing while none is stored or the freeze is locked. A
    // freeze used during another ends with the first.
    void Freeze();
    void LockPowerUps();
    void FreezeCheck();
    void MagnetCheck();

    // The group a magnet would take now: the first child of objectsParent not being destroyed.
    ObjectRef firstGroup() const;
    // Whether a power-up holds the countdown now: a freeze, or a magnet on screen.
    bool holdsClock() const { return freezeIt || magnetsShowing > 0; }

  private:
    // The completion of one step of a magnet's show, running `step` for that magnet.
    std::function<void()> then(void (PowerUpManager::*step)(ObjectRef), ObjectRef magnet);
    void magnetArrived(ObjectRef magnet);
    void magnetDeparts(ObjectRef magnet);
    void magnetFinished(ObjectRef magnet);
    // Takes one piece off the board: out of the player's hand, out of the game's rules and the
    // simulation, and off to a landing point of the magnet.
    void takePiece(Object& piece, const std::vector<ObjectRef>& placements);

    bool levelTextReported_ = false;
};

}  // namespace th
