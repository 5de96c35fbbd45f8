// The heap as the player first sees it, two seconds after the drop, over every level of the game
// and three seeds: the digits read (face towards the camera, upright on the screen), none shows
// from behind, and no piece lies off the floor or at the edge of a tall or a 9:16 screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/ui_manager.h"
#include "game/game_types.h"
#include "game/pieces/glyph_view.h"
#include "platform/physics/collider.h"
#include "platform/scenefile/scene_file.h"
#include "platform/world/world.h"

namespace th {
namespace {

constexpr int kSeeds = 3;
// Seconds after the level starts: the heap is lifted at 0.9 and lands about 1.6 s later.
constexpr float kSettled = 4.5f;
constexpr float kReadableShare = 0.95f;
constexpr float kEdgeShare = 0.05f;  // of the screen's width, on either side
// The window and a wide page (both 9:16), and a tall phone's page.
const Vec2 kScreens[] = {{720.0f, 1280.0f}, {390.0f, 844.0f}};

struct Heap {
    int level = 0;
    uint64_t seed = 0;
    int pieces = 0;
    int readable = 0;
    int fromBehind = 0;
    std::vector<std::string> atEdge;
    std::string unreadable;  // path, face and screen angles of each piece that does not read

    float share() const { return pieces == 0 ? 1.0f : float(readable) / float(pieces); }
};

Heap settle(int level, uint64_t seed) {
    Heap h;
    h.level = level;
    h.seed = seed;
    WorldOptions o;
    o.seed = seed;
    World w(o);
    registerGameTypes(w.types());
    w.store().setInt("Level", level);
    if (!loadScene(w, std::string(TENHEAP_ASSETS_DIR) + "/scenes/game.json")) return h;
    w.run(0.1f);
    for (Component* c : w.scene().componentsOfType(UIManager::Type()))
        static_cast<UIManager*>(c)->HideMainMenu();
    w.run(kSettled);

    const Bounds floor = w.scene().findByPath("Floor")->get<Collider>()->bounds();
    const Camera& camera = *w.mainCamera();
    for (const ObjectRef& p : w.scene().findAllWithTag("Number")) {
        const Vec3 at = p->position();
        const GlyphView view = glyphView(p->rotation(), at, camera, w.screenSize());
        ++h.pieces;
        h.readable += readable(view);
        if (!readable(view))
            h.unreadable += " " + p->path() + " (" + std::to_string(int(view.faceAngle)) + ", " +
                            std::to_string(int(view.screenAngle)) + ")";
        h.fromBehind += view.faceAngle > 90.0f;
        bool edge =
            at.x < floor.min.x || at.x > floor.max.x || at.z < floor.min.z || at.z > floor.max.z;
        for (const Vec2 screen : kScreens) {
            const float x = camera.worldToScreen(at, screen).x;
            edge |= x < kEdgeShare * screen.x || x > (1.0f - kEdgeShare) * screen.x;
        }
        if (edge) h.atEdge.push_back(p->path());
    }
    return h;
}

TEST(HeapReading, EveryLevelSettlesReadableInsideTheScreen) {
    const int first = 1, last = 100;
    std::vector<Heap> heaps((last - first + 1) * kSeeds);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < heaps.size(); i = next++)
            heaps[i] = settle(first + int(i) / kSeeds, uint64_t(i % kSeeds) + 1);
    };
#ifdef __EMSCRIPTEN__
    // Under node the build has no threads: the heaps settle one after another.
    work();
#else
    std::vector<std::thread> pool;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
#endif

    std::vector<float> shares;
    int fromBehind = 0, atEdge = 0;
    for (const Heap& h : heaps) {
        shares.push_back(h.share());
        fromBehind += h.fromBehind;
        atEdge += int(h.atEdge.size());
    }
    std::sort(shares.begin(), shares.end());
    std::printf("readable share: min %.3f, median %.3f; shown from behind %d; at the edge %d\n",
                shares.front(), shares[shares.size() / 2], fromBehind, atEdge);

    for (const Heap& h : heaps) {
        const std::string run =
            "level " + std::to_string(h.level) + " seed " + std::to_string(h.seed);
        EXPECT_GT(h.pieces, 0) << run;
        EXPECT_GE(h.share(), kReadableShare)
            << run << ": " << h.readable << " of " << h.pieces << " read;" << h.unreadable;
        EXPECT_EQ(h.fromBehind, 0) << run;
        for (const std::string& path : h.atEdge)
            ADD_FAILURE() << run << ": " << path << " lies off the floor or at the screen's edge";
    }
}

}  // namespace
}  // namespace th
