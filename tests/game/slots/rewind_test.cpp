// A world rewound to its snapshot plays as the freshly loaded world: the fuzzers run every input
// on one loaded test scene rewound this way, and a finding must reproduce from its input alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "platform/driver/driver.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"
#include "platform/world/world_snapshot.h"

using namespace th;

namespace {

void loadTestScene(World& w) {
    registerGameTypes(w);
    ASSERT_TRUE(loadScene(w, std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes/test_scene.json"));
}

std::vector<std::string> serve(World& w, const std::vector<std::string>& lines) {
    Driver driver(w);
    std::vector<std::string> answers;
    for (const std::string& line : lines) answers.push_back(driver.serve(line));
    return answers;
}

// A piece carried onto the slots and let go, then everything the driver can read: ids, places,
// the slot's record, the store, the log, the sinks and the frame count.
const std::vector<std::string> kSession = {
    R"({"cmd": "find", "tag": "Number"})",
    R"({"cmd": "pointer", "action": "down", "object": "Heap/F1_6"})",
    R"({"cmd": "advance", "frames": 5})",
    R"({"cmd": "pointer", "action": "move", "object": "SlotArea"})",
    R"({"cmd": "advance", "frames": 30})",
    R"({"cmd": "pointer", "action": "up"})",
    R"({"cmd": "advance", "frames": 60})",
    R"({"cmd": "get", "object": "Slots/Slot1", "component": "Slot"})",
    R"({"cmd": "store", "set": {"Coin": 5}})",
    R"({"cmd": "find", "tag": "Number"})",
    R"({"cmd": "log"})",
    R"({"cmd": "haptics"})",
    R"({"cmd": "analytics"})",
    R"({"cmd": "info"})",
};

// Another session, which leaves the world far from where it was loaded.
const std::vector<std::string> kOther = {
    R"({"cmd": "pointer", "action": "down", "object": "Heap/F2_9"})",
    R"({"cmd": "advance", "frames": 3})",
    R"({"cmd": "pointer", "action": "move", "object": "SlotArea"})",
    R"({"cmd": "advance", "frames": 20})",
    R"({"cmd": "pointer", "action": "up"})",
    R"({"cmd": "store", "set": {"Level": 3, "Coin": 999}})",
    R"({"cmd": "key", "action": "down", "key": "space"})",
    R"({"cmd": "call", "object": "SlotArea", "op": "modelIDReset"})",
    R"({"cmd": "advance", "seconds": 3})",
};

TEST(Rewind, ARewoundWorldAnswersAsAFreshlyLoadedOne) {
    World fresh;
    loadTestScene(fresh);
    const std::vector<std::string> expected = serve(fresh, kSession);

    World w;
    loadTestScene(w);
    const std::optional<WorldSnapshot> loaded = WorldSnapshot::take(w);
    ASSERT_TRUE(loaded);
    // Rewound after another session, after the same session, and twice in a row.
    serve(w, kOther);
    loaded->restore(w);
    EXPECT_EQ(serve(w, kSession), expected);
    loaded->restore(w);
    loaded->restore(w);
    EXPECT_EQ(serve(w, kSession), expected);
}

TEST(Rewind, OnlyAWorldThatHasNotRunCanBeTaken) {
    World w;
    loadTestScene(w);
    w.frame(1.0f / 60.0f);
    EXPECT_FALSE(WorldSnapshot::take(w));
}

}  // namespace
