#include "game/meta/player_records.h"

#include <gtest/gtest.h>

#include "meta_fixture.h"

namespace th {
namespace {

using testing::kDay;
using testing::MetaFixture;

struct Records : MetaFixture {
    PlayerRecords* records = nullptr;
    std::vector<Ref<Text>> values = labels("Value", 5), dates = labels("Date", 5);

    Records() {
        records = &meta->add<PlayerRecords>();
        records->values = values;
        records->dates = dates;
    }
    int score(const std::string& name) {
        const auto r = records->record(name);
        return r ? r->score : -1;
    }
    void bank(int level, int diamonds) { tell({PlayEvent::Kind::DiamondsBanked, level, diamonds}); }
};

TEST(PlayerRecords, RecordsOnlyEverImproveAndKeepTheirDayAndRun) {
    Records r;
    r.clear(4, 30.0f, 42.26f);
    r.bank(4, 9);
    r.calendar->advance(kDay);
    r.clear(6, 10.0f, 50.0f);  // higher level, slower elsewhere
    r.bank(6, 7);              // fewer diamonds than level 4 won
    r.clear(4, 40.0f, 30.0f);  // level 4 again, faster
    r.clear(2, 55.0f, 5.0f);   // a lower level: no new highest
    r.calendar->advance(kDay);
    r.clear(4, 20.0f, 60.0f);  // level 4 slower: kept as it was

    EXPECT_EQ(r.score("Highest"), 6);
    EXPECT_EQ(r.records->record("Highest")->date, 20270311);
    EXPECT_EQ(r.score("Diamonds"), 9);
    EXPECT_EQ(r.records->record("Diamonds")->level, 4);
    EXPECT_EQ(r.records->record("Diamonds")->date, 20270310);
    EXPECT_EQ(r.score("Fastest.4"), 300);
    EXPECT_EQ(r.records->record("Fastest.4")->date, 20270311);
    EXPECT_EQ(r.score("Fastest.2"), 50);

    // A run lasts while the multiplier grows: it ends when a merge pays 1 again.
    // It is kept with the level it was made on, which a merge does not say.
    r.tell({PlayEvent::Kind::LevelStarted, 7});
    for (int m : {1, 2, 3, 4, 1, 2, 1, 2, 3, 4, 5, 6, 7, 7, 1}) r.merge(m);
    EXPECT_EQ(r.score("Run"), 8);
    EXPECT_EQ(r.records->record("Run")->level, 7);

    // Every record in one form, with the run's seed.
    const auto all = r.records->entries();
    EXPECT_EQ(all.size(), 6u);  // Highest, Diamonds, Fastest of 2, 4 and 6, Run
    for (const auto& e : all) EXPECT_EQ(e.seed, 1) << e.name;

    r.world.store().setInt("Level", 4);
    r.world.frame(1.0f / 60);
    EXPECT_EQ(r.values[0]->text, "level 6");
    EXPECT_EQ(r.values[1]->text, "9 on level 4");
    EXPECT_EQ(r.values[2]->text, "30.0 s");
    EXPECT_EQ(r.values[3]->text, "8 merges");
    EXPECT_EQ(r.values[4]->text, "-");
    EXPECT_EQ(r.dates[0]->text, "2027-03-11");
    EXPECT_EQ(r.dates[4]->text, "");

    // The daily streak's best is kept with the others.
    r.world.store().setInt("Daily.Streak", 3);
    r.world.frame(1.0f / 60);
    r.world.store().setInt("Daily.Streak", 1);
    r.world.frame(1.0f / 60);
    EXPECT_EQ(r.values[4]->text, "3 days");
}

// The level-cleared panel: the clear's time, and a new best marked or the best that stands; a
// level without a clock hides the row.
TEST(PlayerRecords, AClearShowsItsTimeAndWhetherItIsTheLevelsBest) {
    Records r;
    const std::vector<Ref<Text>> shown = r.labels("Clear", 2);
    ObjectRef row = r.world.scene().create("TimeRow"), mark = r.world.scene().create("NewBest");
    r.records->clearTimeRow = row;
    r.records->clearTime = shown[0];
    r.records->newBest = mark;
    r.records->bestTime = shown[1];
    struct Case {
        int level;
        float taken;  // seconds, -1 without a clock
        bool row, newBest;
        const char* time;
        const char* best;  // the best label's text while shown
    } const cases[] = {
        {5, 42.26f, true, true, "42.3 s", nullptr},  // the first clear is a best
        {5, 50.0f, true, false, "50.0 s", "BEST 42.3 s"}, {5, 30.0f, true, true, "30.0 s", nullptr},
        {6, 60.0f, true, true, "60.0 s", nullptr},  // each level keeps its own
        {0, -1.0f, false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        r.clear(c.level, 10.0f, c.taken);
        EXPECT_EQ(row->activeSelf(), c.row);
        if (!c.row) continue;
        EXPECT_EQ(shown[0]->text, c.time);
        EXPECT_EQ(mark->activeSelf(), c.newBest);
        EXPECT_EQ(shown[1]->object().activeSelf(), !c.newBest);
        if (c.best) {
            EXPECT_EQ(shown[1]->text, c.best);
        }
    }
}

TEST(PlayerRecords, OneOfACountIsSingular) {
    Records r;
    r.merge(1);
    r.world.store().setInt("Daily.Streak", 1);
    r.world.frame(1.0f / 60);
    EXPECT_EQ(r.values[3]->text, "1 merge");
    EXPECT_EQ(r.values[4]->text, "1 day");
}

// A record keeps the digest of the play that set it, under a key of its own: the same play
// gives the same digest and another press or level another; what follows the clear (the bank at
// NEXT) leaves it as it was.
TEST(PlayerRecords, ARecordKeepsTheDigestOfThePlayThatSetIt) {
    auto press = [](InputEvent::Kind kind, float x, float y) {
        InputEvent e;
        e.kind = kind;
        e.position = {x, y};
        return e;
    };
    auto play = [&](int level, float x) {
        Records r;
        r.tell({PlayEvent::Kind::LevelStarted, level});
        r.world.input().push(press(InputEvent::Kind::PointerDown, x, 200.0f));
        r.world.frame(1.0f / 60);
        r.world.input().push(press(InputEvent::Kind::PointerUp, x, 300.0f));
        r.world.frame(1.0f / 60);
        r.clear(level, 30.0f, 10.0f);
        const int digest = r.records->record("Highest")->digest;
        EXPECT_EQ(r.world.store().getInt("Record.Highest.Digest"), digest);
        r.world.input().push(press(InputEvent::Kind::PointerDown, 5.0f, 5.0f));
        r.world.frame(1.0f / 60);
        r.bank(level, 4);
        EXPECT_EQ(r.records->record("Diamonds")->digest, digest);
        return digest;
    };
    const int once = play(4, 100.0f);
    EXPECT_NE(once, 0);
    EXPECT_EQ(play(4, 100.0f), once);
    EXPECT_NE(play(4, 101.0f), once);
    EXPECT_NE(play(5, 100.0f), once);
}

TEST(PlayerRecords, ADamagedRecordIsNamedAndDroppedForTheNextClearToReplace) {
    Records r;
    r.clear(8, 30.0f, 20.0f);
    r.world.store().setInt("Record.Highest.Date", -3);
    EXPECT_FALSE(r.records->record("Highest"));
    const auto lines = r.world.log().since(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"Record.Highest\" is damaged (Date -3)"), std::string::npos)
        << lines[0];
    EXPECT_FALSE(r.records->record("Highest")) << "dropped once, not named again";
    EXPECT_EQ(r.world.log().since(0).size(), 1u);
    r.clear(1, 30.0f, 20.0f);
    EXPECT_EQ(r.score("Highest"), 1);
}

}  // namespace
}  // namespace th
