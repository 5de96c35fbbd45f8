/*
 * Checks the table of ten-set combinations and the spawning that draws from it. The spawn tests
 * rely on seeded randomness: a second Random with the same seed repeats the draws of
 * CombinationSpawns, and the spawned pieces are compared with the result. That makes the number
 * and order of draws part of the contract, including on the path where a template is missing. A
 * change to either breaks these tests even if the pieces still look right.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/level/combination_table.h"
#include "level_fixture.h"

using namespace th;
using th::testing::LevelFixture;

namespace {

struct SpawnedPiece {
    int value;
    int tenSet;
    Vec3 position;
    Quat rotation;
};

// Keeps the order of the children, which the caller matches against the order of values in the
// table row. Each child must carry a Number, since the pointer is used without a check.
std::vector<SpawnedPiece> piecesOf(ObjectRef group) {
    std::vector<SpawnedPiece> out;
    for (const ObjectRef& p : group->children()) {
        const Number* n = p->get<Number>();
        out.push_back({n->numberValue, n->combinationNumber, p->position(), p->rotation()});
    }
    return out;
}

}  // namespace

TEST(CombinationTable, SectionsHoldTenSetsNamedOneToSixtyEight) {
    const size_t sizes[] = {12, 52, 5};
    // Runs on across the sections and is not reset. The 12 + 52 + 5 = 69 rows use 68 names because
    // one is shared, so it ends at 69.
    int expectedName = 1;
    for (int section = 1; section <= 3; ++section) {
        const auto rows = combinationRows(section);
        ASSERT_EQ(rows.size(), sizes[section - 1]);
        for (size_t i = 0; i < rows.size(); ++i) {
            const CombinationRow& row = rows[i];
            EXPECT_EQ(row.tenSetCount, section);
            for (int s = 0; s < row.tenSetCount; ++s) {
                const TenSet& set = row.tenSets[s];
                int sum = 0;
                for (int k = 0; k < set.size; ++k) sum += set.values[k];
                EXPECT_EQ(sum, 10) << "row " << row.groupName << " ten-set " << s + 1;
            }
            // Rows 45 and 46 of the two-set section share "57".
            const bool secondOfPair = section == 2 && i == 45;
            // Section 2 starts at 13, so index 44 is named 57 and leaves the counter at 58.
            // Stepping back here makes index 45 expect 57 again, and index 46 then gets 58.
            if (secondOfPair) --expectedName;
            EXPECT_EQ(row.groupName, std::to_string(expectedName++))
                << "section " << section << " case " << i + 1;
        }
    }
    EXPECT_EQ(expectedName, 69);
    const CombinationRow& written442 = combinationRows(3)[2];
    EXPECT_EQ(written442.tenSets[2].values, (std::array<int, 3>{4, 4, 2}));
    EXPECT_EQ(maxPiecesPerRow(1), 3);
    EXPECT_EQ(maxPiecesPerRow(2), 6);
    EXPECT_EQ(maxPiecesPerRow(3), 7);
}

// The draws of one call, replayed on a second source with the same seed, fix every piece's
// position, the shared rotation and the row: the draw order is positions x, y, z, angles, case.
TEST(CombinationSpawns, DrawsInOrderAndBuildsOneGroupOfTenSets) {
    const struct {
        int combinationNum;
        // Three coordinates for each of the maxPiecesPerRow places, then three angles and one
        // case: 3 * 3 + 4 = 13, 6 * 3 + 4 = 22 and 7 * 3 + 4 = 25. A section outside 1 to 3 draws
        // nothing.
        uint64_t draws;
    } cases[] = {{1, 13}, {2, 22}, {3, 25}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE("combinationNum " + std::to_string(c.combinationNum) + ", seed " +
                         std::to_string(seed));
            LevelFixture f(seed);
            LevelSettings& ls = *f.settings;
            ls.minXPosition = -3, ls.maxXPosition = 2;
            ls.minYPosition = 1, ls.maxYPosition = 4;
            ls.minZPosition = -1, ls.maxZPosition = 0;
            const auto models = f.family(2);
            f.root->setPosition({5, 7, -2});  // world placement is kept under a moved root

            Random replay(seed);
            const uint64_t before = f.world.random().draws();
            ls.CombinationSpawns(models, c.combinationNum);
            ASSERT_EQ(f.world.random().draws() - before, c.draws);
            if (c.draws == 0) {
                EXPECT_EQ(f.root->childCount(), 0u);
                continue;
            }

            const int n = maxPiecesPerRow(c.combinationNum);
            std::vector<Vec3> at(n);
            // All x values come first, then all y, then all z, for the longest row of the section,
            // because the row itself is drawn last. The upper bound is the maximum plus one, so an
            // authored -3 to 2 becomes -3 to 3.
            for (auto& p : at) p.x = replay.range(-3.0f, 3.0f);
            for (auto& p : at) p.y = replay.range(1.0f, 5.0f);
            for (auto& p : at) p.z = replay.range(-1.0f, 1.0f);
            // The integer range leaves out its upper bound, so 361 lets 360 come up. Separate
            // declarators are evaluated left to right, which keeps the draw order.
            const int a = replay.range(0, 361), b = replay.range(0, 361), r = replay.range(0, 361);
            const auto rows = combinationRows(c.combinationNum);
            const CombinationRow& row = rows[replay.range(1, int(rows.size()) + 1) - 1];
            const Quat rotation = eulerToQuat(Vec3(a, b, r));

            ASSERT_EQ(f.root->childCount(), 1u);
            ObjectRef group = f.root->child(0);
            EXPECT_EQ(group->name(), row.groupName);
            const auto pieces = piecesOf(group);
            ASSERT_EQ(static_cast<int>(pieces.size()), row.pieceCount());
            // Counts through the whole group while i restarts with each ten-set, so piece k is
            // matched with the k-th drawn place. Places beyond the row's piece count stay unused.
            size_t k = 0;
            for (int s = 0; s < row.tenSetCount; ++s) {
                int sum = 0;
                for (int i = 0; i < row.tenSets[s].size; ++i, ++k) {
                    EXPECT_EQ(pieces[k].value, row.tenSets[s].values[i]);
                    EXPECT_EQ(pieces[k].tenSet, s + 1);
                    EXPECT_NEAR(glm::distance(pieces[k].position, at[k]), 0.0f, 1e-4f);
                    EXPECT_GT(std::abs(glm::dot(pieces[k].rotation, rotation)), 0.9999f);
                    sum += pieces[k].value;
                }
                EXPECT_EQ(sum, 10);
            }
        }
    }
}

TEST(CombinationSpawns, EqualMinAndMaxStillSpreadOverOneUnit) {
    LevelFixture f(7);
    LevelSettings& ls = *f.settings;
    ls.minXPosition = ls.maxXPosition = 2;
    ls.minYPosition = ls.maxYPosition = 0;
    ls.minZPosition = ls.maxZPosition = -4;
    const auto models = f.family(1);
    // Many groups pile up under the same root, giving enough pieces for the extremes on each axis
    // to come close to both ends of the unit.
    for (int i = 0; i < 30; ++i) ls.CombinationSpawns(models, 3);
    Vec3 lo(1e9f), hi(-1e9f);
    for (const ObjectRef& group : f.root->children())
        for (const ObjectRef& p : group->children()) {
            lo = glm::min(lo, p->position());
            hi = glm::max(hi, p->position());
        }
    const Vec3 min(2, 0, -4);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(lo[axis], min[axis] - 1e-5f);
        EXPECT_LE(hi[axis], min[axis] + 1 + 1e-5f);
        EXPECT_GT(hi[axis] - lo[axis], 0.9f) << "axis " << axis;
    }
}

// A short models list is an authoring fault: one clear line, no piece and no group, and the
// draws are taken all the same.
TEST(CombinationSpawns, MissingTemplateLogsAndSpawnsNothing) {
    LevelFixture f;
    auto models = f.family(1);
    models.resize(4);  // values 4 to 9 have no template
    const size_t objects = f.world.scene().objectCount();
    for (int i = 0; i < 20; ++i) f.settings->CombinationSpawns(models, 2);
    // 20 calls of 22 draws each: the failing calls use up as much of the random sequence as
    // successful ones, so later draws do not shift.
    EXPECT_EQ(f.world.random().draws(), 20u * 22u);
    EXPECT_EQ(f.root->childCount(), 0u);
    EXPECT_EQ(f.world.scene().objectCount(), objects);
    const auto lines = f.world.log().since(0);
    // A ten-set has at most three values, and three values of 3 or less reach only 9. Any row
    // therefore needs one of the templates cut off above.
    ASSERT_EQ(lines.size(), 20u);  // every row of this section needs a 4 or more
    EXPECT_NE(lines[0].find("models["), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("is missing"), std::string::npos) << lines[0];
}

// A scene may narrow the shared turn (the game's levels lie face up, turned a little about the
// vertical): the angles come from the authored ranges, ends included, with the same draws.
TEST(CombinationSpawns, AuthoredTurnRangesBoundTheSharedRotation) {
    std::set<int> turns;
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        LevelFixture f(seed);
        LevelSettings& ls = *f.settings;
        ls.minRotation = {-90, 175, 0};
        ls.maxRotation = {-90, 185, 0};
        Random replay(seed);
        ls.CombinationSpawns(f.family(1), 1);
        ASSERT_EQ(f.world.random().draws(), 13u);
        // Skips the nine position draws, three places on three axes. Their bounds do not matter
        // here, only that each takes one draw.
        for (int i = 0; i < 9; ++i) replay.range(0.0f, 1.0f);
        // The ranges for a and c hold a single value, yet each still takes a draw. Leaving them
        // out would shift b.
        const int a = replay.range(-90, -89), b = replay.range(175, 186), c = replay.range(0, 1);
        EXPECT_EQ(a, -90);
        EXPECT_EQ(c, 0);
        turns.insert(b);
        const Quat expected = eulerToQuat(Vec3(a, b, c));
        for (const ObjectRef& p : f.root->child(0)->children())
            EXPECT_GT(std::abs(glm::dot(p->rotation(), expected)), 0.9999f) << "seed " << seed;
    }
    // The seeds are fixed, so the set of angles is the same on every run. 11 distinct values from
    // a range of 11 means that each one came up.
    EXPECT_EQ(turns.size(), 11u) << "175 to 185, both ends";
}
