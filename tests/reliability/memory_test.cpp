// Starting and leaving levels again and again must not grow memory: whatever a level spawns goes
// when it is left, and the bounded logs and recordings stop growing once full.
// TENHEAP_LEVEL_STARTS sets the number of measured starts (default 200; 50 under the sanitizers,
// whose allocator the figure does not describe anyway).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/world/world.h"
#include "tests/reliability/game_scene.h"

namespace th {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultStarts = 50;
#else
constexpr int kDefaultStarts = 200;
#endif

TEST(reliability_Memory, LevelStartsLeaveMemoryFlat) {
    const int starts = test::countFromEnv("TENHEAP_LEVEL_STARTS", kDefaultStarts);
    World world;
    UIManager* ui = test::loadGameScene(world, 1);
    ASSERT_TRUE(ui);
    size_t spawned = 0;
    const auto cycle = [&] {
        world.run(0.1f, 1.0f / 30);  // the main menu shows the stored level
        ui->HideMainMenu();
        world.run(1.2f, 1.0f / 30);  // past the drop and the loading cover
        spawned += world.scene().findAllWithTag("Number").size();
        ui->ShowMainMenu();
        world.run(0.1f, 1.0f / 30);
    };
    // Warm-up: pools, caches and the log's ring reach their size.
    for (int i = 0; i < 50; ++i) cycle();
    const size_t objects = world.scene().objectCount();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < starts; ++i) cycle();
    const size_t after = mallinfo2().uordblks;
    const double perStart = (static_cast<double>(after) - static_cast<double>(before)) / starts;
    std::printf("%d level starts: %zu -> %zu bytes in use, %.1f bytes per start, %zu objects\n",
                starts, before, after, perStart, world.scene().objectCount());
    EXPECT_EQ(world.scene().objectCount(), objects);
    EXPECT_GE(spawned, static_cast<size_t>(starts));  // every start spawned its pieces
    EXPECT_LT(perStart, 1024.0);
}

}  // namespace
}  // namespace th
