// The level's countdown. SetTime loads the level's seconds; every frame while running it counts
// down and shows minutes:seconds, pulses the clock below thirty seconds (with a tick in the last
// ten), and at zero opens the times-up panel. It also keeps the times-up panel's coin total and the
// add-time cover current.
//
// Whether it runs is decided every frame by the flow (UIManager::PauseCheck), before it counts
// (see executionOrder in timer.cpp); SetTime and AddTime start it and the end stops it until the
// flow's next decision.
#pragma once

#include <optional>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/scene.h"
#include "platform/sinks/haptics.h"

namespace th {

class Text;

class Timer : public ComponentOf<Timer> {
  public:
    static constexpr int kAddTimePrice = 100;  // coins
    static constexpr float kLowTime = 30.0f;   // seconds; the clock pulses below this
    // Seconds; the pulse ticks only below this: a tick through the whole pulsing stretch would
    // sound for most of a short level.
    static constexpr float kTickTime = 10.0f;

    float timeRemaining = 10.0f;  // seconds; exactly 0 once the time is up
    bool timerIsRunning = false;
    Ref<Text> timeText;
    ObjectRef timesUpUI;  // carries OnEnableDisableScale
    Ref<Text> levelText;  // its text is the current level number
    Ref<Text> timesUpCoinText;
    Vec3 timePunchScale{0.0f};
    float timePunchTime = 1.0f;
    bool punchScaled = false;
    ObjectRef pauseMenu;                // read by no operation
    ObjectRef levelSettings;            // carries LevelSettings
    ObjectRef addTimeButtonDeactivate;  // active: the player cannot buy time
    ObjectRef blackness;

    static const TypeInfo& Type();
    static void describe(TypeBuilder<Timer>& t);

    void update() override;

    // Loads the seconds of the level named on levelText and starts the clock. When the label is
    // not a level number with a definition, one line is logged, nothing changes and it returns
    // false.
    bool SetTime();
    // SetTime for the level given by number rather than by the label.
    bool SetTime(int level);
    void DisplayTime(float timeToDisplay);
    // Charges kAddTimePrice coins and sets (not adds) the remaining time.
    void AddTime(int seconds);
    void CoinCheck();
    void Play(HapticType vibrationType);

    // Why SetTime would fail now (for the level on the label, or for `level`), or empty.
    std::string setTimeProblem() const;
    std::string setTimeProblem(int level) const;
};

// "{0:00}:{1:00}" of the clock: the remaining time plus one second, cut to whole seconds.
std::string clockText(float timeToDisplay);

}  // namespace th
