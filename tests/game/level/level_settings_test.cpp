/*
 * Exercises LevelSettings from level definition to spawned pieces. The fixture's defineLevel
 * stores a definition and writes the level number on the clock's label, and
 * InstantiateWithSettings then either arms the timer and spawns groups under the root, or logs one
 * line and changes nothing. Other tests cover the root's lift and return, the choice of spawn box,
 * and the comparison that finds neighbouring levels with the same heap. Results are read from the
 * timer, the root's children, the log and the recorded haptics.
 */
#include <gtest/gtest.h>

#include "level_fixture.h"

using namespace th;
using th::testing::LevelFixture;

TEST(LevelSettings, StartArmsTheClockThenSpawnsOneGroupPerModelGroupInOrder) {
    LevelFixture f;
    // Stopped beforehand, so that finding it running afterwards shows the call started it.
    f.timer->timerIsRunning = false;
    f.defineLevel(5, 75.0f,
                  {f.group(1, 2), f.group(2, 0), f.group(3, 4), f.group(4, 1), f.group(5, 3)});
    ASSERT_TRUE(f.settings->InstantiateWithSettings(5));
    EXPECT_TRUE(f.timer->timerIsRunning);
    EXPECT_EQ(f.timer->timeRemaining, 75.0f);
    // Groups of 0 and 4 ten-sets add nothing; the rest keep list order.
    ASSERT_EQ(f.root->childCount(), 3u);
    const int families[] = {1, 4, 5};
    // Each group totals ten times its number of ten-sets: 2, 1 and 3 give 20, 10 and 30.
    const int sums[] = {20, 10, 30};
    for (size_t g = 0; g < 3; ++g) {
        int sum = 0;
        for (const ObjectRef& piece : f.root->child(g)->children()) {
            EXPECT_EQ(piece->get<Number>()->modelID, families[g]);
            EXPECT_TRUE(piece->activeInHierarchy());
            EXPECT_FALSE(piece->isTemplate());
            sum += piece->get<Number>()->numberValue;
        }
        EXPECT_EQ(sum, sums[g]) << "group " << g;
    }
    EXPECT_TRUE(f.world.log().since(0).empty());
}

TEST(LevelSettings, EmptyLevelArmsTheClockAndSpawnsNothing) {
    LevelFixture f;
    f.defineLevel(2, 40.0f, {});
    EXPECT_TRUE(f.settings->InstantiateWithSettings(2));
    EXPECT_EQ(f.timer->timeRemaining, 40.0f);
    EXPECT_EQ(f.root->childCount(), 0u);
}

// Each fault gives one clear line and leaves the clock and the scene as they were.
TEST(LevelSettings, LevelThatCannotStartLogsOnceAndStartsNothing) {
    struct Case {
        const char* what;
        int level;
        std::string label;  // the clock's level label
        // Null when the level number or label alone causes the fault. Being a plain function
        // pointer, it takes only lambdas without captures, so the fixture is passed in.
        void (*breakIt)(LevelFixture&);
        const char* message;
    };
    const Case cases[] = {
        {"no definition", 7, "7", nullptr, "no level definition for level 7"},
        {"negative level", -1, "-1", nullptr, "no level definition for level -1"},
        {"label not a number", 1, "1a", nullptr, "level label \"1a\" is not a decimal integer"},
        {"empty label", 1, "", nullptr, "is not a decimal integer"},
        {"short models list", 1, "1",
         [](LevelFixture& f) { f.settings->perLevelOptions[1].modelGroups[1].models.resize(9); },
         "modelGroups[1] (\"family 2\"): models[9] is missing"},
        {"unset template", 1, "1",
         [](LevelFixture& f) { f.settings->perLevelOptions[1].modelGroups[0].models[3] = nullptr; },
         "models[3] is not set"},
        {"wrong face value", 1, "1",
         [](LevelFixture& f) {
             auto& m = f.settings->perLevelOptions[1].modelGroups[0].models;
             // The entries stay set and the list keeps its length, so only the face values are
             // wrong. Index 2 now holds the piece of value 8, which is the one the message names.
             std::swap(m[2], m[8]);
         },
         "is a piece of value 8"},
        {"mixed families", 1, "1",
         [](LevelFixture& f) {
             auto& groups = f.settings->perLevelOptions[1].modelGroups;
             // The borrowed piece has the right value, 6, so only the comparison of families can
             // catch it.
             groups[0].models[6] = groups[1].models[6];
         },
         "models[6] is of family 2 but models[1] of family 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture f;
        f.defineLevel(1, 60.0f, {f.group(1, 1), f.group(2, 3)});
        if (c.breakIt) c.breakIt(f);
        // Must follow defineLevel, which writes its own label "1" and would overwrite the one
        // under test.
        f.levelLabel->text = c.label;
        // Differs from the 60 seconds in the definition, so a clock armed before the fault was
        // found would show up below.
        f.timer->timeRemaining = 12.0f;
        f.timer->timerIsRunning = false;
        // Taken after the templates have been made, so that they are not mistaken for spawned
        // pieces.
        const size_t objects = f.world.scene().objectCount();

        EXPECT_FALSE(f.settings->InstantiateWithSettings(c.level));
        const auto lines = f.world.log().since(0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_EQ(f.timer->timeRemaining, 12.0f);
        EXPECT_FALSE(f.timer->timerIsRunning);
        EXPECT_EQ(f.world.scene().objectCount(), objects);
        // Also holds when the fault sits in the second group: all groups are checked before the
        // first one spawns, or the valid first group would already have taken draws.
        EXPECT_EQ(f.world.random().draws(), 0u);
    }
}

TEST(LevelSettings, FakeDropLiftsTheRootAndMoveToZeroReturnsItAtOnce) {
    LevelFixture f;
    // The cast is not checked at run time, so the fixture's world has to be using
    // RecordingHaptics.
    auto& haptics = static_cast<RecordingHaptics&>(f.world.haptics());
    f.settings->FakeDrop();
    // Partway through the lift: the root has left the ground but the haptic has not played. It
    // comes once the move is over, within the next 0.1 s.
    f.world.run(0.05f);
    EXPECT_GT(f.root->position().y, 0.0f);
    EXPECT_TRUE(haptics.since(0).empty());
    f.world.run(0.1f);
    EXPECT_EQ(f.root->position(), Vec3(0, 10, 0));
    EXPECT_EQ(haptics.since(0), std::vector<HapticType>{HapticType::MediumImpact});

    // From (0, 10, 0) nothing moves, and the haptic still plays.
    f.settings->FakeDrop();
    f.world.run(0.2f);
    EXPECT_EQ(f.root->position(), Vec3(0, 10, 0));
    // since(0) returns the record from its beginning, so the count of 2 includes the haptic of the
    // first drop.
    EXPECT_EQ(haptics.since(0).size(), 2u);

    f.settings->MoveToZero();
    // No frame runs between the call and this check, so the return cannot be a tween.
    EXPECT_EQ(f.root->position(), Vec3(0.0f));
}

TEST(LevelSettings, ALevelWithABoxOfItsOwnScattersItsPiecesThereAndTheOthersInTheRootBox) {
    LevelFixture f;
    f.settings->minXPosition = -10.0f;
    f.settings->maxXPosition = -9.0f;  // x from -10 to -8
    f.defineLevel(1, 30.0f, {f.group(1, 3)});
    f.defineLevel(2, 30.0f, {f.group(1, 3)});
    f.settings->perLevelOptions[2].spawnMin = Vec3(4.0f, 1.0f, 2.0f);
    f.settings->perLevelOptions[2].spawnMax = Vec3(5.0f, 2.0f, 3.0f);
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        f.levelLabel->text = std::to_string(level);
        ASSERT_TRUE(f.settings->InstantiateWithSettings(level));
        // Both levels spawn under the same root and the first group is not removed, so the newest
        // group is the last child.
        const ObjectRef group = f.root->child(f.root->childCount() - 1);
        for (const ObjectRef& piece : group->children()) {
            const Vec3 at = piece->position();
            if (level == 1) {
                EXPECT_TRUE(at.x >= -10.0f && at.x <= -8.0f) << at.x;
            } else {
                // The level's own box is widened by one unit at the top like the root's, so 4 to 5
                // allows x up to 6.
                EXPECT_TRUE(at.x >= 4.0f && at.x <= 6.0f) << at.x;
                EXPECT_TRUE(at.y >= 1.0f && at.y <= 3.0f) << at.y;
                EXPECT_TRUE(at.z >= 2.0f && at.z <= 4.0f) << at.z;
            }
        }
    }
}

TEST(LevelSettings, NeighboursAreAlikeWhenTheySpawnTheSameHeapWhateverTheirClocks) {
    LevelFixture f;
    using Levels = LevelSettings::Levels;
    const Levels base{"a", 60.0f, {f.group(1, 2), f.group(2, 3)}};
    // Changes a copy, so base stays the same for every case.
    auto with = [&](auto change) {
        Levels l = base;
        change(l);
        return l;
    };
    const struct {
        const char* what;
        Levels other;
        bool alike;
    } cases[] = {
        {"another clock and label",
         with([](Levels& l) { l.timer = 20.0f, l.levelDifficulty = "b"; }), true},
        {"the groups in another order",
         with([](Levels& l) { std::swap(l.modelGroups[0], l.modelGroups[1]); }), true},
        {"a group that spawns nothing besides",
         with([&](Levels& l) { l.modelGroups.push_back(f.group(3, 0)); }), true},
        {"another number of ten-sets",
         with([](Levels& l) { l.modelGroups[0].numberOfCombinations = 3; }), false},
        {"another family", with([&](Levels& l) { l.modelGroups[1] = f.group(4, 3); }), false},
        {"one more family", with([&](Levels& l) { l.modelGroups.push_back(f.group(3, 1)); }),
         false},
        {"a box of its own", with([](Levels& l) { l.spawnMax = Vec3(1.0f); }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelsAlike(base, c.other), c.alike) << c.what;
        // Swapping the arguments checks symmetry. A comparison that only looked for the first
        // level's groups in the second would miss an added family one way round.
        EXPECT_EQ(levelsAlike(c.other, base), c.alike) << c.what;
    }

    // Levels 0 to 4: 1 and 2 alike, 3 and 4 alike.
    std::vector<Levels> set{base, base, base, cases[3].other, cases[3].other};
    // Makes level 0 differ from level 1, so the range 0 to 1 at the end has nothing to report.
    set[0] = cases[4].other;
    // Levels 3 and 4 also match within this range, but the text names only the first pair. The
    // next check starts at 3 to reach the other.
    EXPECT_EQ(
        alikeNeighbours(set, 1, 4),
        "level 2 spawns the same heap as level 1 (the same families, ten-sets and spawn box)");
    EXPECT_NE(alikeNeighbours(set, 3, 4).find("level 4 spawns the same heap as level 3"),
              std::string::npos);
    EXPECT_EQ(alikeNeighbours(set, 3, 3), "") << "level 4 lies outside the range";
    EXPECT_EQ(alikeNeighbours(set, 0, 1), "");
}
