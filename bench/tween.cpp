// Tween service costs. One item = one tween in one update.
//   BM_UpdateFloat/N, BM_UpdateTransform/N: N live tweens (transform: mixed kinds, one object each)
//   BM_UpdateKind/k: 10,000 live tweens of one transform kind
//   BM_StartComplete: 10,000 one-step tweens started and completed per frame, over 10,000 frames;
//   the counters report heap allocations and live tweens after warm-up (both should stay 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween_service.h"
#include "tests/support/allocation_counter.h"

namespace th {
namespace {

// One step is about 0.0167 s, longer than the 0.01 s tweens of BM_StartComplete, so a single
// update carries those past their end.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kForever = 1e6f;  // seconds: outlives any benchmark run

// kKinds must stay last: it serves as the number of kinds, and the order must match kKindNames,
// which is indexed by these values.
enum TransformKind { kMove, kMoveX, kRotate, kLocalRotate, kScale, kPunch, kPath, kKinds };
const char* const kKindNames[] = {"move",  "moveX",      "rotate", "localRotate",
                                  "scale", "punchScale", "path"};

// Starts one endless tween of the given kind on o. The index i only varies the target, through f,
// which runs from 0 to 16: i = 20 gives f = 3, so kMove heads for (3, 1, -3).
void startTransform(TweenService& tweens, ObjectRef o, int kind, int i) {
    const float f = static_cast<float>(i % 17);
    switch (kind) {
        case kMove:
            tweens.move(o, Vec3(f, 1.0f, -f), kForever);
            break;
        case kMoveX:
            tweens.moveX(o, f, kForever);
            break;
        case kRotate:
            tweens.rotate(o, eulerToQuat(Vec3(f, 2.0f * f, 0.0f)), kForever);
            break;
        case kLocalRotate:
            tweens.localRotate(o, Vec3(0.0f, 360.0f, 0.0f), kForever).setRelative();
            break;
        case kScale:
            tweens.scale(o, Vec3(1.0f + f), kForever);
            break;
        case kPunch:
            tweens.punchScale(o, Vec3(0.2f), kForever, 10, 1.0f);
            break;
        case kPath:
            tweens.path(o, {{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {f, 0, 0}}, kForever,
                        PathOrient::Full3D);
            break;
    }
}

void BM_UpdateFloat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    Log log;
    TweenService tweens(scene, log);
    // Sized once, before the tweens start: each setter keeps a pointer to its own element, so
    // growing the vector later would leave those pointers dangling.
    std::vector<float> sinks(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        tweens.floatTo(0.0f, 1.0f, kForever,
                       [v = &sinks[static_cast<size_t>(i)]](float x) { *v = x; });
    // One update outside the timed loop keeps first-update work out of the measurement.
    tweens.update(kDt);
    for (auto _ : state) tweens.update(kDt);
    benchmark::DoNotOptimize(sinks.data());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateFloat)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_UpdateTransform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene;
    Log log;
    TweenService tweens(scene, log);
    // Cycles through the seven kinds, so tween 9 is a kRotate (9 % 7 = 2) on an object of its own.
    for (int i = 0; i < n; ++i) startTransform(tweens, scene.create("o"), i % kKinds, i);
    tweens.update(kDt);
    for (auto _ : state) tweens.update(kDt);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateTransform)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_UpdateKind(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    constexpr int n = 10000;
    Scene scene;
    Log log;
    TweenService tweens(scene, log);
    for (int i = 0; i < n; ++i) startTransform(tweens, scene.create("o"), kind, i);
    tweens.update(kDt);
    for (auto _ : state) tweens.update(kDt);
    state.SetLabel(kKindNames[kind]);
    state.SetItemsProcessed(state.iterations() * n);
}
// DenseRange includes its upper bound, hence kKinds - 1: the argument runs from 0 to 6 and stays a
// valid index into kKindNames.
BENCHMARK(BM_UpdateKind)->DenseRange(0, kKinds - 1);

void BM_StartComplete(benchmark::State& state) {
    constexpr int n = 10000;
    Scene scene;
    Log log;
    TweenService tweens(scene, log);
    std::vector<ObjectRef> objects;
    // The 10,000 tweens of a frame share these 100 objects, so each object carries 100 scale
    // tweens at once.
    for (int i = 0; i < 100; ++i) objects.push_back(scene.create("piece"));
    int completed = 0;
    auto frame = [&] {
        for (int i = 0; i < n; ++i)
            tweens.scale(objects[static_cast<size_t>(i % 100)], Vec3(1.5f), 0.01f)
                .onComplete([&completed] { ++completed; });
        tweens.update(kDt);
    };
    // Untimed frames let storage reach its working size before the allocation count is read;
    // without them that growth would be counted.
    for (int i = 0; i < 3; ++i) frame();
    const size_t before = alloc::count;
    for (auto _ : state) frame();
    // A total over all timed frames, not a per-frame figure.
    state.counters["allocations"] = static_cast<double>(alloc::count - before);
    state.counters["liveAfter"] = static_cast<double>(tweens.activeCount());
    benchmark::DoNotOptimize(completed);
    state.SetItemsProcessed(state.iterations() * n);
}
// A fixed count makes the totals comparable between runs: 10,000 frames of 10,000 tweens, or 100
// million.
BENCHMARK(BM_StartComplete)->Iterations(10000);

}  // namespace
}  // namespace th
