// The authored game as it ships: level starts leave the slot row empty, and the levels change.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/level/level_settings.h"
#include "game/pieces/number.h"
#include "game/slots/slot.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th {
namespace {

// Starts that once threw a piece over the blocker wall into the slot area, where the slot
// manager took it into a slot by itself.
TEST(LevelContent, TheDropNeverPutsAPieceIntoTheSlots) {
    struct Start {
        int level;
        uint64_t seed;
    };
    for (const Start s : {Start{58, 3}, Start{84, 3}, Start{98, 2}, Start{40, 1}}) {
        WorldOptions o;
        o.seed = s.seed;
        World w(o);
        registerGameTypes(w);
        w.store().setInt("Level", s.level);
        ASSERT_TRUE(loadScene(w, std::string(TENHEAP_ASSETS_DIR) + "/scenes/game.json"));
        w.run(0.1f);
        for (Component* c : w.scene().componentsOfType(UIManager::Type()))
            static_cast<UIManager*>(c)->HideMainMenu();
        w.run(4.0f);
        int inFront = 0, slotted = 0;
        for (const ObjectRef& p : w.scene().findAllWithTag("Number"))
            inFront += p->position().z < -1.2f;
        for (Component* c : w.scene().componentsOfType(Slot::Type()))
            slotted += static_cast<Slot*>(c)->isFull;
        EXPECT_EQ(inFront, 0) << "level " << s.level << ", seed " << s.seed;
        EXPECT_EQ(slotted, 0) << "level " << s.level << ", seed " << s.seed;
    }
}

// The shipped levels come in a rhythm: a hard level every fifth, each paying more than the
// level before it and followed by an easier one, families joining as levels rise, and no two
// neighbours after level 10 spawning the same heap.
TEST(LevelContent, TheLevelsComeInARhythmAndNoNeighboursAreAlike) {
    World w;
    registerGameTypes(w);
    ASSERT_TRUE(loadScene(w, std::string(TENHEAP_ASSETS_DIR) + "/scenes/game.json"));
    const auto roots = w.scene().componentsOfType(LevelSettings::Type());
    ASSERT_EQ(roots.size(), 1u);
    const auto& levels = static_cast<LevelSettings*>(roots[0])->perLevelOptions;
    ASSERT_EQ(levels.size(), 101u);
    EXPECT_EQ(alikeNeighbours(levels, kDistinctNeighboursFrom, 100), "");

    auto pieces = [](const LevelSettings::Levels& l) {
        int sets = 0;
        for (const auto& g : l.modelGroups) sets += g.numberOfCombinations;
        return sets;
    };
    std::set<int> families;
    for (int n = 5; n <= 100; ++n) {
        const LevelSettings::Levels& l = levels[n];
        for (const auto& g : l.modelGroups) families.insert(g.models[1]->get<Number>()->modelID);
        EXPECT_EQ(l.hard, n % 5 == 0) << "level " << n;
        if (!l.hard || n == 5) continue;
        EXPECT_GT(l.clearBonus, levels[n - 1].clearBonus) << "level " << n;
        EXPECT_GT(pieces(l), pieces(levels[n - 1])) << "level " << n;
        if (n < 100) {
            EXPECT_LT(pieces(levels[n + 1]), pieces(l)) << "level " << n + 1;
        }
    }
    EXPECT_EQ(families, (std::set<int>{1, 2, 3, 4, 5, 6}));

    // No level is easier on time than the first: its clock gives no more seconds per piece (at
    // most three a ten-set) than level 1's. Level 3 runs on what level 2 leaves, so level 2's
    // clock holds level 3's own seconds on top of its own.
    auto perPiece = [&](int n) {
        const float held = n == 2 ? levels[3].timer : 0.0f;
        return (levels[size_t(n)].timer - held) / (3.0f * float(pieces(levels[size_t(n)])));
    };
    for (int n = 2; n <= 100; ++n) {
        if (n == 3) continue;
        EXPECT_LE(perPiece(n), perPiece(1)) << "level " << n;
    }
}

}  // namespace
}  // namespace th
