/*
 * Runs the level countdown and the display around it. SetTime checks that the level has a
 * definition, then loads its seconds and sets timerIsRunning; update subtracts the frame time
 * while that flag holds and passes the result to DisplayTime. Reaching zero opens the times-up
 * panel and clears the flag, and AddTime closes the panel and starts the clock again. The flag and
 * timeRemaining are the state these methods share.
 */
#include "game/level/timer.h"

#include <algorithm>
#include <cmath>

#include "game/level/decimal_text.h"
#include "game/level/level_settings.h"
#include "game/level/progress.h"
#include "game/level/stored_count.h"
#include "game/panels/on_enable_disable_scale.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace th {

namespace {

// After UIManager (100), which decides whether the clock runs this frame.
constexpr int kExecutionOrder = 110;
constexpr int kPunchVibrato = 2;
constexpr float kPunchElasticity = 1.0f;

// At least two digits, zero-padded, the sign in front.
std::string twoDigits(long long v) {
    // The sign is taken off before padding, so -5 gives "-05".
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

void setActive(ObjectRef o, bool active) {
    if (o) o->setActive(active);
}

}  // namespace

std::string clockText(float timeToDisplay) {
    // The added second makes the clock reach 00:00 only when the time is used up: 59.5 left gives
    // 60.5 and shows 01:00, 0.5 left gives 1.5 and shows 00:01, and a last step to -0.01 gives
    // 0.99 and shows 00:00.
    float s = timeToDisplay + 1.0f;
    // Out of any clock's range; keeps the integer conversions below defined.
    if (!std::isfinite(s)) s = 0.0f;
    s = std::clamp(s, -1e12f, 1e12f);
    const auto minutes = static_cast<long long>(std::floor(s / 60.0f));
    const auto seconds = static_cast<long long>(std::floor(std::fmod(s, 60.0f)));
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

const TypeInfo& Timer::Type() {
    static const TypeInfo t = makeTypeInfo<Timer>("Timer");
    return t;
}

void Timer::describe(TypeBuilder<Timer>& t) {
    t.field("timeRemaining", &Timer::timeRemaining)
        .field("timerIsRunning", &Timer::timerIsRunning)
        .field("timeText", &Timer::timeText)
        .field("timesUpUI", &Timer::timesUpUI)
        .field("levelText", &Timer::levelText)
        .field("timesUpCoinText", &Timer::timesUpCoinText)
        .field("timePunchScale", &Timer::timePunchScale)
        .field("timePunchTime", &Timer::timePunchTime)
        .field("punchScaled", &Timer::punchScaled)
        .field("pauseMenu", &Timer::pauseMenu)
        .field("levelSettings", &Timer::levelSettings)
        .field("addTimeButtonDeactivate", &Timer::addTimeButtonDeactivate)
        .field("blackness", &Timer::blackness)
        .op("CoinCheck", &Timer::CoinCheck)
        .executionOrder(kExecutionOrder);
}

std::string Timer::setTimeProblem() const {
    const std::string where = "Timer on " + object().path() + ": ";
    if (!levelText) return where + "field levelText is not set";
    const std::optional<int> level = parseDecimal(levelText->text);
    if (!level) return where + "level label \"" + levelText->text + "\" is not a decimal integer";
    return setTimeProblem(*level);
}

std::string Timer::setTimeProblem(int level) const {
    const std::string where = "Timer on " + object().path() + ": ";
    const LevelSettings* settings = levelSettings ? levelSettings->get<LevelSettings>() : nullptr;
    if (!settings) return where + "field levelSettings has no LevelSettings";
    // Guards the indexing of perLevelOptions in SetTime; with no definitions at all, no number
    // passes.
    if (level < 0 || level >= settings->levelCount())
        return where + "no level definition for level " + std::to_string(level) +
               " (perLevelOptions holds levels 0 to " + std::to_string(settings->levelCount() - 1) +
               ")";
    return {};
}

bool Timer::SetTime() {
    if (std::string p = setTimeProblem(); !p.empty()) {
        world().log()(p);
        return false;
    }
    // The label was parsed successfully in setTimeProblem just above, so the optional holds a
    // value here.
    return SetTime(*parseDecimal(levelText->text));
}

bool Timer::SetTime(int level) {
    if (std::string p = setTimeProblem(level); !p.empty()) {
        world().log()(p);
        return false;
    }
    timerIsRunning = true;
    timeRemaining = levelSettings->get<LevelSettings>()->perLevelOptions[level].timer;
    return true;
}

void Timer::update() {
    // Comes before the running check so that the coin total and the cover also follow the store
    // while the clock stands still, as it does behind the times-up panel.
    CoinCheck();
    if (!timerIsRunning) return;
    const float t = timeRemaining;
    const float dt = world().time().deltaTime;
    if (t > 0.0f && t >= kLowTime) {
        // Closes a panel left open once the clock runs with 30 seconds or more; below that, this
        // method leaves the panel as it is.
        if (timesUpUI && timesUpUI->activeInHierarchy()) timesUpUI->setActive(false);
        timeRemaining = t - dt;
        DisplayTime(timeRemaining);
    } else if (t > 0.0f) {
        if (!punchScaled && timeText) {
            // Set until the tween completes, so pulses follow one another instead of a new one
            // starting on each frame. The tick is tied to the start of a pulse, hence it sounds
            // once per pulse and not once per second.
            punchScaled = true;
            if (t < kTickTime) world().sounds().play(Sound::LowTime);
            // The tween can outlive this component, so the callback holds a reference and looks
            // the Timer up again rather than capturing this.
            ComponentRef self = ref();
            world()
                .tweens()
                .punchScale(timeText->objectRef(), timePunchScale, timePunchTime, kPunchVibrato,
                            kPunchElasticity)
                .onComplete([self] {
                    if (auto* me = static_cast<Timer*>(self.get())) me->punchScaled = false;
                });
        }
        timeRemaining = t - dt;
        DisplayTime(timeRemaining);
    } else {
        world().log()("Time has run out!");
        // If the clock is set running again with no time left, this branch runs again; the check
        // keeps an open panel from popping in and sounding a second time.
        if (timesUpUI && !timesUpUI->activeInHierarchy()) {
            popInModal(timesUpUI);
            setActive(blackness, true);
            world().sounds().play(Sound::TimesUp);
        }
        // The last step usually overshoots, for example 0.01 - 0.02 = -0.01, so the value is
        // brought back to exactly 0.
        timeRemaining = 0.0f;
        timerIsRunning = false;
    }
}

void Timer::DisplayTime(float timeToDisplay) {
    if (timeText) setText(timeText.get(), clockText(timeToDisplay));
}

void Timer::AddTime(int seconds) {
    // Saturating: a stored count near the int range must not overflow.
    Progress(world().store()).add(ProgressKey::Coin, -kAddTimePrice);
    timeRemaining = static_cast<float>(seconds);
    timerIsRunning = true;
    if (timesUpUI) {
        if (auto* pop = timesUpUI->get<OnEnableDisableScale>())
            pop->DisableWithScale();
        else
            timesUpUI->setActive(false);
    }
    setActive(blackness, false);
}

void Timer::CoinCheck() {
    const int coins = shownCount(world(), ProgressKey::Coin);
    if (timesUpCoinText) setText(timesUpCoinText.get(), std::to_string(coins));
    // Switches the cover only when its state has to change: at 99 coins it goes on, at 100 it goes
    // off.
    if (addTimeButtonDeactivate && addTimeButtonDeactivate->activeSelf() != (coins < kAddTimePrice))
        addTimeButtonDeactivate->setActive(coins < kAddTimePrice);
}

void Timer::Play(HapticType vibrationType) {
    world().haptics().play(vibrationType);
}

}  // namespace th
