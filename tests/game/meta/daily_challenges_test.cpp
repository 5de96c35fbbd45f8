/*
 * Plays merges and level clears into the daily challenges and checks the goals, their rewards, the
 * change of day and the streak. Daily puts the component on the meta object with a table of three
 * goals, and events sent through the fixture move the progress kept in the store. The calendar is
 * set by hand, so a test chooses the local day on which an event falls. As the order of the goals
 * depends on the date, slotOf finds a goal's place before its progress is read.
 */
#include "game/meta/daily_challenges.h"

#include <gtest/gtest.h>

#include <set>

#include "meta_fixture.h"

namespace th {
namespace {

using testing::kDay;
using testing::kHour;
using testing::kMarch10;
using testing::MetaFixture;
using Goal = DailyChallenges::Goal;

// Three goals in the table: every day draws all three, in a day's own order.
struct Daily : MetaFixture {
    DailyChallenges* daily = nullptr;
    // These run after the base has built the world that labels() needs and before the constructor
    // body hands them on.
    std::vector<Ref<Text>> goalTexts = labels("Goal", 3), progressTexts = labels("Progress", 3);

    explicit Daily(std::vector<Goal> table = {
                       {ChallengeKind::Tens, 3, "Make {n} tens", 10, "", 0},
                       {ChallengeKind::Multiplier, 3, "Reach a multiplier of {n}", 20, "Magnet", 1},
                       {ChallengeKind::SecondsLeft, 30, "Clear a level with {n} s left", 40,
                        "Freeze", 2},
                   }) {
        daily = &meta->add<DailyChallenges>();
        daily->goals = std::move(table);
        daily->bonusCoins = 100;
        daily->goalTexts = goalTexts;
        daily->progressTexts = progressTexts;
        // The table and labels are set before this first frame, so the component first runs with
        // them in place.
        world.frame(1.0f / 60);
    }
    // The place of the day's goal of `kind` among the three.
    int slotOf(ChallengeKind kind) {
        // The rows are indexes into the table in the day's order; the returned place is what
        // progress() and paid() take. Without a match it is -1, which must not reach the label
        // vectors.
        const auto rows = daily->todaysGoals();
        for (int i = 0; i < 3; ++i)
            if (daily->goals[rows[i]].kind == kind) return i;
        return -1;
    }
    int coins() { return world.store().getInt("Coin"); }
};

TEST(DailyChallenges, ASessionCountsTowardsTheGoalsAndEachPaysOnceWithTheBonusForAll) {
    Daily d;
    EXPECT_TRUE(d.world.store().all().empty()) << "nothing is written before progress is made";
    const int tens = d.slotOf(ChallengeKind::Tens), mult = d.slotOf(ChallengeKind::Multiplier),
              left = d.slotOf(ChallengeKind::SecondsLeft);
    ASSERT_GE(tens, 0);
    ASSERT_GE(mult, 0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(d.goalTexts[mult]->text, "Reach a multiplier of 3");

    d.merge(1);
    d.merge(2);
    EXPECT_EQ(d.daily->progress(tens), 2);
    // Tens counts merges, while the multiplier goal keeps the highest one seen: after 1 and 2 it
    // holds 2, not their sum of 3.
    EXPECT_EQ(d.daily->progress(mult), 2);
    EXPECT_EQ(d.coins(), 0);
    d.merge(3);  // the third ten, at a multiplier of 3: two goals reached
    EXPECT_TRUE(d.daily->paid(tens));
    EXPECT_TRUE(d.daily->paid(mult));
    // 10 for the tens and 20 for the multiplier; the bonus waits for the third goal.
    EXPECT_EQ(d.coins(), 30);
    EXPECT_EQ(d.world.store().getInt("Magnet"), 1);
    d.merge(4);
    d.merge(5);
    EXPECT_EQ(d.coins(), 30) << "a goal reached pays once";
    // Five merges were made, but progress stops at the goal's 3.
    EXPECT_EQ(d.daily->progress(tens), 3);

    d.clear(4, 29.5f, 40.0f);  // short of the seconds
    EXPECT_FALSE(d.daily->paid(left));
    d.clear(5, 31.0f, 40.0f);
    EXPECT_TRUE(d.daily->paid(left));
    EXPECT_EQ(d.coins(), 30 + 40 + 100) << "the last goal and the bonus for all three";
    EXPECT_EQ(d.world.store().getInt("Freeze"), 2);
    d.clear(6, 50.0f, 40.0f);
    // Another clear with enough seconds pays neither the goal nor the bonus again.
    EXPECT_EQ(d.coins(), 170);

    d.world.frame(1.0f / 60);
    EXPECT_EQ(d.progressTexts[tens]->text, "DONE");
    // The five progress keys keep their meaning: nothing but the rewards touched them.
    EXPECT_FALSE(d.world.store().hasKey("Level"));
    EXPECT_FALSE(d.world.store().hasKey("Diamond"));
}

TEST(DailyChallenges, ANewSetComesAtLocalMidnightAndNotBeforeNorWhenTheClockGoesBack) {
    Daily d;
    const int tens = d.slotOf(ChallengeKind::Tens);
    // Three hours east of Greenwich: local midnight is at 21:00 UTC.
    d.calendar->setOffset(3 * kHour);
    d.calendar->set(kMarch10 + 21 * kHour - 1);  // 23:59:59 local on the 10th
    d.merge(1);
    const int day = d.world.store().getInt("Daily.Day");
    // The store holds a day count; dateNumber turns it into year, month and day digits.
    EXPECT_EQ(dateNumber(day), 20270310);
    EXPECT_EQ(d.daily->progress(tens), 1);

    // The steps share one state, so their order matters. In the west, 21:00:10 UTC less five hours
    // is 16:00:10, still the 10th. Set back two days, the local date is the 8th, earlier than the
    // stored day, and the set stays.
    const struct {
        const char* what;
        int64_t utc;
        int offset;
        bool newSet;
    } steps[] = {
        {"still the 10th, local", kMarch10 + 21 * kHour - 1, 3 * kHour, false},
        {"west, five hours behind: the 10th again", kMarch10 + 21 * kHour + 10, -5 * kHour, false},
        {"the clock set back two days", kMarch10 - 2 * kDay, 3 * kHour, false},
        {"local midnight, back east", kMarch10 + 21 * kHour, 3 * kHour, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        d.calendar->set(s.utc);
        d.calendar->setOffset(s.offset);
        d.world.frame(1.0f / 60);
        // The merge above left progress at 1, so a zero can only come from a new set. The one row
        // that expects it is last, since rows after it would read zero too.
        EXPECT_EQ(d.daily->progress(tens) == 0, s.newSet);
    }
    d.merge(1);
    EXPECT_EQ(dateNumber(d.world.store().getInt("Daily.Day")), 20270311);

    // Every day has three different goals, drawn by the date alone.
    std::set<std::array<int, 3>> orders;
    for (int64_t day = 20000; day < 20060; ++day) {
        const auto rows = drawGoals(day, 10);
        // A set drops duplicates, so a size of 3 proves three different goals.
        EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), 3u) << day;
        EXPECT_EQ(rows, drawGoals(day, 10));
        orders.insert(rows);
    }
    // Three of ten goals in order allow 10 * 9 * 8 = 720 draws, so sixty days should give well
    // over thirty.
    EXPECT_GT(orders.size(), 30u) << "the days differ";
}

TEST(DailyChallenges, TheStreakCountsDaysWithAGoalReachedAndBreaksAfterAMissedDay) {
    // With targets of 1, 2 and 3 tens, a day's first merge reaches one goal and its second
    // another, whatever the order drawn.
    Daily d({{ChallengeKind::Tens, 1, "Make {n} tens", 5, "", 0},
             {ChallengeKind::Tens, 2, "Make {n} tens", 5, "", 0},
             {ChallengeKind::Tens, 3, "Make {n} tens", 5, "", 0}});
    const int streaks[] = {1, 2, 3};
    for (int day = 0; day < 3; ++day) {
        d.calendar->set(kMarch10 + day * kDay + 10 * kHour);
        // No frame runs after the calendar moves, so the merge itself must notice the new day and
        // count from zero.
        d.merge(1);
        EXPECT_EQ(d.daily->streak(), streaks[day]) << "day " << day;
        d.merge(1);  // more goals the same day add no day
        EXPECT_EQ(d.daily->streak(), streaks[day]);
    }
    d.calendar->set(kMarch10 + 3 * kDay + 23 * kHour);  // the fourth day passes idle
    EXPECT_EQ(d.daily->streak(), 3) << "the day is not over";
    // The 12th was the last day with a goal. On the 13th the streak could still be saved; on the
    // 14th the 13th is missed and it reads 0.
    d.calendar->set(kMarch10 + 4 * kDay + 8 * kHour);
    EXPECT_EQ(d.daily->streak(), 0);
    d.merge(1);
    EXPECT_EQ(d.daily->streak(), 1);
}

TEST(DailyChallenges, BadStoredProgressIsNamedAndReplacedAndABadTableTurnsThemOff) {
    {
        Daily d;
        d.merge(1);
        // Slots count from 0 in code but from 1 in the stored key, so slot 0 is
        // "Daily.Progress.1".
        d.world.store().setInt(DailyChallenges::key("Progress", 0), -5);
        EXPECT_EQ(d.daily->progress(0), 0);
        EXPECT_EQ(d.world.store().getInt(DailyChallenges::key("Progress", 0)), 0);
        ASSERT_FALSE(d.world.log().since(0).empty());
        EXPECT_NE(d.world.log().since(0).back().find("\"Daily.Progress.1\" holds -5"),
                  std::string::npos);
    }
    {
        Daily d({{ChallengeKind::Tens, 1, "Make {n} tens", 5, "Gold", 1}});
        d.merge(1);
        // This merge would have met the goal of one ten and paid 5 coins if the table had been
        // accepted.
        EXPECT_EQ(d.world.store().getInt("Coin"), 0);
        const auto lines = d.world.log().since(0);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("goals[0].powerUp is \"Gold\""), std::string::npos)
            << lines.back();
    }
}

}  // namespace
}  // namespace th
