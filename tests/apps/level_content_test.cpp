// The authored game as it ships: level starts leave the slot row empty.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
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

}  // namespace
}  // namespace th
