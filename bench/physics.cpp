// One physics step with a heap of 70 digit pieces in a walled play area, as a level has it.
//
//   BM_DroppedHeapStep   the first second after the settled heap is lifted by 2 units (by its
//                        root, as the level drop does) and let fall: everything awake, landing
//   BM_SettledHeapStep   the heap at rest while one piece is dragged above it (velocity set
//                        every step)
//   BM_PressRaycast      the ray of a press on the settled heap
//   BM_TriggerStaysStep  the settled heap inside a trigger volume that hears every piece stay
//                        (as the slot area hears the pieces lying in it), one step
// Argument 0: every piece is an "8" (seven boxes); 1: the digits 1 to 9 in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/cpu_time.h"
#include "platform/physics/physics.h"
#include "platform/world/world.h"

namespace {

using namespace th;

constexpr float kStep = 0.02f;
constexpr int kPieces = 70;

// Seven-segment boxes of a piece about 1 x 1.4 x 0.3.
std::vector<ColliderBox> digitBoxes(int digit) {
    static const ColliderBox segments[] = {
        {{0, 0.6f, 0}, {1, 0.2f, 0.3f}},          // a: top
        {{0.4f, 0.3f, 0}, {0.2f, 0.6f, 0.3f}},    // b: top right
        {{0.4f, -0.3f, 0}, {0.2f, 0.6f, 0.3f}},   // c: bottom right
        {{0, -0.6f, 0}, {1, 0.2f, 0.3f}},         // d: bottom
        {{-0.4f, -0.3f, 0}, {0.2f, 0.6f, 0.3f}},  // e: bottom left
        {{-0.4f, 0.3f, 0}, {0.2f, 0.6f, 0.3f}},   // f: top left
        {{0, 0, 0}, {1, 0.2f, 0.3f}},             // g: middle
    };
    static const char* const lit[] = {"",      "bc",     "abged", "abgcd",   "fgbc",
                                      "afgcd", "afgecd", "abc",   "abcdefg", "abcdfg"};
    std::vector<ColliderBox> boxes;
    for (const char* s = lit[digit]; *s; ++s) boxes.push_back(segments[*s - 'a']);
    return boxes;
}

struct Heap {
    World w;
    ObjectRef root;
    std::vector<ObjectRef> pieces;
    std::vector<std::pair<Vec3, Quat>> rest;  // the pieces' settled local placements

    explicit Heap(bool mixedDigits) {
        Scene& s = w.scene();
        auto fixed = [&](const char* name, Vec3 at, Vec3 size, bool trigger = false) {
            ObjectRef o = s.create(name);
            o->setPosition(at);
            Collider& c = o->add<Collider>();
            c.size = size;
            c.isTrigger = trigger;
        };
        fixed("floor", {0, -0.5f, 0}, {30, 1, 30});
        fixed("wallN", {0, 2, 3.6f}, {7, 4, 0.2f});
        fixed("wallS", {0, 2, -3.6f}, {7, 4, 0.2f});
        fixed("wallE", {3.6f, 2, 0}, {0.2f, 4, 7});
        fixed("wallW", {-3.6f, 2, 0}, {0.2f, 4, 7});
        fixed("slotArea", {0, 1, -6}, {4, 2, 1.5f}, true);
        root = s.create("heap");
        std::vector<Vec3> taken;
        for (int i = 0; i < kPieces; ++i) {
            ObjectRef p = s.create("piece", root);
            p->setLayer(7);
            // Scattered above the play area, turned every way, none overlapping another (pieces
            // that start inside each other stay locked and never come to rest).
            Vec3 at;
            float top = 1.0f;
            for (int tries = 1;; ++tries) {
                at = {w.random().range(-2.6f, 2.6f), w.random().range(1.0f, top),
                      w.random().range(-2.6f, 2.6f)};
                const bool clear = std::all_of(taken.begin(), taken.end(),
                                               [&](Vec3 t) { return glm::length(t - at) > 1.75f; });
                if (clear) break;
                if (tries % 20 == 0) top += 0.3f;
            }
            taken.push_back(at);
            p->setPosition(at);
            p->setEulerAngles({w.random().range(0.0f, 360.0f), w.random().range(0.0f, 360.0f),
                               w.random().range(0.0f, 360.0f)});
            p->add<RigidBody>();
            Collider& c = p->add<Collider>();
            c.shape = ColliderShape::Compound;
            c.boxes = digitBoxes(mixedDigits ? 1 + i % 9 : 8);
            pieces.push_back(p);
        }
    }

    void step() { w.physics().step(kStep); }

    void remember() {
        rest.clear();
        for (ObjectRef p : pieces) rest.emplace_back(p->localPosition(), p->localRotation());
    }
    // Back to the remembered heap, lifted by `height` as the level drop does, at rest.
    void lift(float height) {
        root->setPosition({0, height, 0});
        for (size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->setLocalPosition(rest[i].first);
            pieces[i]->setLocalRotation(rest[i].second);
            pieces[i]->get<RigidBody>()->setVelocity(Vec3(0.0f));
            pieces[i]->get<RigidBody>()->setAngularVelocity(Vec3(0.0f));
        }
    }

    // Runs until every piece sleeps (at most `seconds`); returns how many are awake then.
    int settle(float seconds) {
        int awake = kPieces;
        for (int i = 0; i < static_cast<int>(seconds / kStep) && awake > 0; ++i) {
            step();
            awake = 0;
            for (ObjectRef p : pieces) awake += p->get<RigidBody>()->isSleeping() ? 0 : 1;
        }
        return awake;
    }
};

void BM_DroppedHeapStep(benchmark::State& state) {
    Heap heap(state.range(0) != 0);
    state.counters["awake"] = heap.settle(30.0f);
    heap.remember();
    const int steps = static_cast<int>(1.0f / kStep);
    for (auto _ : state) {
        heap.lift(2.0f);  // lands after about 0.6 s
        const double start = threadCpuSeconds();
        for (int i = 0; i < steps; ++i) heap.step();
        state.SetIterationTime((threadCpuSeconds() - start) / steps);
    }
}
BENCHMARK(BM_DroppedHeapStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SettledHeapStep(benchmark::State& state) {
    Heap heap(state.range(0) != 0);
    // The dragged piece is taken out of the heap first; the rest settle again without it.
    ObjectRef dragged = heap.pieces.back();
    heap.pieces.pop_back();
    dragged->setPosition({0, 5, 0});
    RigidBody& rb = *dragged->get<RigidBody>();
    float angle = 0.0f;
    auto drag = [&] {
        angle += 0.05f;
        const Vec3 target(1.5f * std::cos(angle), 5.0f, 1.5f * std::sin(angle));
        rb.setVelocity((target - dragged->position()) * 10.0f);
    };
    for (int i = 0; i < 50; ++i) {
        drag();
        heap.step();
    }
    state.counters["awake"] = heap.settle(20.0f);
    for (auto _ : state) {
        drag();
        heap.step();
    }
}
BENCHMARK(BM_SettledHeapStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PressRaycast(benchmark::State& state) {
    Heap heap(state.range(0) != 0);
    heap.settle(20.0f);
    int hits = 0;
    for (auto _ : state) {
        const auto hit =
            heap.w.physics().raycast({{0.3f, 12, -0.2f}, glm::normalize(Vec3(0.05f, -1, 0.02f))});
        hits += hit ? 1 : 0;
    }
    state.counters["hit"] = hits > 0 ? 1 : 0;
}
BENCHMARK(BM_PressRaycast)->Arg(0)->Unit(benchmark::kMicrosecond);

// Counts the stays a trigger volume hears.
class StayCounter : public ComponentOf<StayCounter> {
  public:
    int stays = 0;
    static const TypeInfo& Type() {
        static const TypeInfo t = makeTypeInfo<StayCounter>("StayCounter");
        return t;
    }
    static void describe(TypeBuilder<StayCounter>&) {}
    void onTriggerStay(Collider&) override { ++stays; }
};

void BM_TriggerStaysStep(benchmark::State& state) {
    Heap heap(state.range(0) != 0);
    heap.settle(20.0f);
    ObjectRef cover = heap.w.scene().create("cover");
    cover->setPosition({0, 2, 0});
    Collider& volume = cover->add<Collider>();
    volume.size = {7, 4, 7};
    volume.isTrigger = true;
    StayCounter& counter = cover->add<StayCounter>();
    heap.step();
    heap.step();
    counter.stays = 0;
    int steps = 0;
    for (auto _ : state) {
        heap.step();
        ++steps;
    }
    state.counters["stays"] = steps > 0 ? static_cast<double>(counter.stays) / steps : 0.0;
}
BENCHMARK(BM_TriggerStaysStep)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
