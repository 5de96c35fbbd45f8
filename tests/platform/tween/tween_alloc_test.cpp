// Counts heap allocations through a replaced operator new, for this test binary only. Under
// AddressSanitizer, which brings its own allocator, the count is not taken and the test is skipped.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween_service.h"
#include "tests/support/allocation_counter.h"

namespace th {
namespace {

// The game's pattern: a scale tween per piece per physics step, some lasting a few frames, plus
// callbacks and a UI fill.
TEST(TweenAllocation, SteadyStartAndCompleteAllocatesNothing) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#endif
    Scene scene;
    Log log;
    TweenService tweens(scene, log);
    std::vector<ObjectRef> pieces;
    for (int i = 0; i < 70; ++i) pieces.push_back(scene.create("piece"));
    int completed = 0;
    float fill = 0.0f;
    auto frame = [&](int n) {
        for (int step = 0; step < 3; ++step) {
            for (ObjectRef p : pieces) {
                const float duration = (n + step) % 4 == 0 ? 0.2f : 0.0f;
                tweens.scale(p, Vec3(1.2f), duration).onComplete([&completed] { ++completed; });
                tweens.moveY(p, 1.0f, 0.05f);
            }
        }
        auto toFill = [&fill](float v) { fill = v; };
        tweens.floatTo(0.0f, 1.0f, 0.1f, toFill, pieces[0]).setEase(Ease::Linear);
        tweens.update(1.0f / 60.0f);
    };
    for (int n = 0; n < 100; ++n) frame(n);
    const size_t before = alloc::count;
    const size_t liveBefore = tweens.activeCount();
    for (int n = 100; n < 1100; ++n) frame(n);
    EXPECT_EQ(alloc::count - before, 0u);
    EXPECT_EQ(tweens.activeCount(), liveBefore);
    EXPECT_GT(completed, 1000 * 210);
}

}  // namespace
}  // namespace th
