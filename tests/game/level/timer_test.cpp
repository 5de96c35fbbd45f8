/*
 * Runs the level timer in a small test world and checks what the player would notice: the clock
 * text, the low-time pulse and tick, the times-up panel and the purchase of more time.
 * ClockFixture hangs the labels and objects on the timer, start() defines a level with a time
 * limit and has SetTime take it over, and frames of the world then move the clock. Results are
 * read back from the timer's fields, the active flags, the store, the log and the recorded sounds.
 */
#include <gtest/gtest.h>

#include "game/panels/on_enable_disable_scale.h"
#include "level_fixture.h"

using namespace th;
using th::testing::LevelFixture;

namespace {

// The clock with its labels, times-up panel, cover and overlay.
struct ClockFixture : LevelFixture {
    ObjectRef timesUp, cover, blackness;
    Text* clockLabel = nullptr;
    Text* coinLabel = nullptr;

    // The panel and the overlay start inactive so that a test can see the timer switch them on.
    ClockFixture() {
        Scene& s = world.scene();
        ObjectRef label = s.create("ClockLabel");
        clockLabel = &label->add<Text>();
        ObjectRef coins = s.create("CoinLabel");
        coinLabel = &coins->add<Text>();
        timesUp = s.create("TimesUp");
        auto& pop = timesUp->add<OnEnableDisableScale>();
        pop.scale = Vec3(1.0f);
        pop.scalePop = Vec3(1.1f);
        pop.scaleUpTime = 0.1f;
        timesUp->setActive(false);
        cover = s.create("AddTimeCover");
        blackness = s.create("Blackness");
        blackness->setActive(false);
        timer->timeText = Ref<Text>(clockLabel);
        timer->timesUpCoinText = Ref<Text>(coinLabel);
        timer->timesUpUI = timesUp;
        timer->addTimeButtonDeactivate = cover;
        timer->blackness = blackness;
        timer->timePunchScale = Vec3(0.2f);
        timer->timePunchTime = 0.3f;
    }

    // A failed ASSERT here returns from this helper but lets the calling test go on.
    void start(float seconds) {
        defineLevel(4, seconds, {});
        ASSERT_TRUE(timer->SetTime());
    }
};

}  // namespace

TEST(Timer, ClockShowsTheTimePlusOneSecondCutToWholeSeconds) {
    const struct {
        float remaining;
        const char* shown;
    } cases[] = {
        {29.5f, "00:30"}, {30.0f, "00:31"}, {0.2f, "00:01"},     {61.0f, "01:02"},
        {90.0f, "01:31"}, {-0.5f, "00:00"}, {5999.0f, "100:00"}, {0.0f, "00:01"},
    };
    // 29.5 becomes 30.5 and is cut to 30; -0.5 becomes 0.5 and shows 00:00. Minutes do not wrap:
    // 5999 + 1 is 6000 s, or 100:00.
    for (const auto& c : cases) EXPECT_EQ(clockText(c.remaining), c.shown) << c.remaining;
}

TEST(Timer, CountsDownAndShowsTheClockWhileRunning) {
    ClockFixture f;
    f.start(45.0f);
    f.world.run(1.0f);
    EXPECT_NEAR(f.timer->timeRemaining, 44.0f, 1e-3f);
    // About 44 s are left, and the extra second makes that 45 on the label.
    EXPECT_EQ(f.clockLabel->text, "00:45");
    f.timer->timerIsRunning = false;
    f.world.run(1.0f);
    EXPECT_NEAR(f.timer->timeRemaining, 44.0f, 1e-3f);
}

TEST(Timer, LowTimePulsesFromTheFirstFrameAndAgainAfterEachPulse) {
    ClockFixture f;
    // 25 s is already below the 30 s line under which the clock pulses.
    f.start(25.0f);
    f.world.frame(1.0f / 60);
    EXPECT_TRUE(f.timer->punchScaled);
    EXPECT_TRUE(f.world.tweens().isTweening(f.clockLabel->objectRef()));
    f.world.run(0.4f);  // the 0.3 s pulse is over and the next one has started
    EXPECT_TRUE(f.timer->punchScaled);
    EXPECT_TRUE(f.world.tweens().isTweening(f.clockLabel->objectRef()));
}

TEST(Timer, TheLowTimeTickSoundsOnlyInTheLastTenSeconds) {
    ClockFixture f;
    auto& sounds = static_cast<RecordingSounds&>(f.world.sounds());
    f.start(12.0f);
    // Counts from the start of the recording, so each call gives the running total.
    const auto ticks = [&] {
        size_t n = 0;
        for (Sound s : sounds.since(0)) n += s == Sound::LowTime;
        return n;
    };
    f.world.run(1.9f);  // pulsing from the first frame, yet above ten seconds
    EXPECT_EQ(ticks(), 0u);
    // 12 - 1.9 left 10.1 s; this second ends near 9.1, so about 0.9 s is spent below ten: three
    // pulses, or four with one at the edge.
    f.world.run(1.0f);
    EXPECT_GE(ticks(), 1u);
    EXPECT_LE(ticks(), 4u) << "one tick per 0.3 s pulse";
}

TEST(Timer, TimeUpLogsOpensThePanelOnceAndStopsAtExactlyZero) {
    ClockFixture f;
    // Three frames' worth of time, so the first frame leaves about 0.033 s.
    f.start(0.05f);
    f.world.frame(1.0f / 60);  // a twentieth of a second is still time to count
    EXPECT_EQ(f.world.log().count("Time has run out!"), 0u);
    EXPECT_FALSE(f.timesUp->activeSelf());
    f.world.run(0.1f);  // the frame after the one that reaches zero
    EXPECT_EQ(f.world.log().count("Time has run out!"), 1u);
    EXPECT_TRUE(f.timesUp->activeSelf());
    EXPECT_TRUE(f.blackness->activeSelf());
    EXPECT_EQ(f.timer->timeRemaining, 0.0f);
    EXPECT_FALSE(f.timer->timerIsRunning);

    // Another writer keeps the clock running: the time-up steps repeat, the panel stays.
    f.blackness->setActive(false);
    for (int i = 0; i < 5; ++i) {
        f.timer->timerIsRunning = true;
        f.world.frame(1.0f / 60);
    }
    // One line from the real end and one from each of the five forced frames.
    EXPECT_EQ(f.world.log().count("Time has run out!"), 6u);
    EXPECT_FALSE(f.blackness->activeSelf());  // the open panel is left alone
    EXPECT_EQ(f.timer->timeRemaining, 0.0f);
}

TEST(Timer, BuyingTimeSetsThirtySecondsChargesAndClosesThePanel) {
    ClockFixture f;
    // Exactly the price, so the purchase must be allowed and leave nothing.
    f.world.store().setInt("Coin", 100);
    f.start(0.0f);
    f.world.frame(1.0f / 60);
    ASSERT_TRUE(f.timesUp->activeSelf());
    // The first frame opens the panel; by the end of this one the coin check has lifted the cover.
    f.world.frame(1.0f / 60);
    EXPECT_FALSE(f.cover->activeSelf());

    f.timer->AddTime(30);
    EXPECT_EQ(f.world.store().getInt("Coin"), 0);
    EXPECT_EQ(f.timer->timeRemaining, 30.0f);
    EXPECT_TRUE(f.timer->timerIsRunning);
    EXPECT_FALSE(f.blackness->activeSelf());

    // 30 is not below 30: the next frame counts without a pulse and shuts the panel at once.
    f.world.frame(1.0f / 60);
    EXPECT_FALSE(f.timesUp->activeSelf());
    EXPECT_FALSE(f.timer->punchScaled);
    f.world.frame(1.0f / 60);
    EXPECT_TRUE(f.timer->punchScaled);
}

TEST(Timer, CoinCheckShowsTheCoinsAndCoversAddTimeBelowOneHundred) {
    const struct {
        int coins;
        bool covered;
    } cases[] = {{0, true}, {99, true}, {100, false}, {250, false}};
    for (const auto& c : cases) {
        ClockFixture f;
        f.world.store().setInt("Coin", c.coins);
        // Starts in the opposite state, so the check has to change it in every case.
        f.cover->setActive(!c.covered);
        // The coin check must work while the clock stands still.
        f.timer->timerIsRunning = false;
        f.world.frame(1.0f / 60);
        EXPECT_EQ(f.cover->activeSelf(), c.covered) << c.coins;
        EXPECT_EQ(f.coinLabel->text, std::to_string(c.coins));
    }
}
