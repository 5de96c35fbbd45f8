// The tween service's slot storage and the records its tweens and sequences live in (detail of
// tween_service.cpp, which plays them, and tween_sequence.cpp, which lays out and steps sequences).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/tween/tween_service.h"

namespace th::tween_detail {

[[gnu::always_inline]] inline float ease(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN too
    if (t >= 1.0f) return 1.0f;
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
    const float u = 1.0f - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - u * u;
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f - 0.5f * std::cos(t * kPi);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1.0f - c3 * u * u * u + c1 * u * u;
        case Ease::InOutBack: {
            const float a = 2.0f * t, b = 2.0f * u;
            return t < 0.5f ? 0.5f * a * a * ((c2 + 1.0f) * a - c2)
                            : 1.0f - 0.5f * b * b * ((c2 + 1.0f) * b - c2);
        }
    }
    return t;
}

enum Kind : uint8_t {
    kFloat,
    kMove,
    kMoveX,
    kMoveY,
    kMoveZ,
    kRotate,
    kLocalRotate,
    kScale,
    kPunch,
    kPath,
    kSeq
};

enum Flag : uint8_t {
    kStarted = 1,  // start value read (a sequence: laid out)
    kRelative = 2,
    kPaused = 4,
    kDead = 8,     // ended; the slot is released once no list refers to it
    kMember = 16,  // driven by a sequence, which owns the slot
    kOrient = 32,  // path: face along the motion
    kFresh = 32,   // sequence: the current pass has not been entered yet
    kHasComplete = 64,
    kListed = 128,  // in one of the lists of top-level tweens
};

enum ItemOp : uint8_t { kAppend, kJoin, kInterval, kCallback };

constexpr uint32_t kChunkShift = 10;
constexpr uint32_t kChunkSize = 1u << kChunkShift;

// Hot state of one tween, one cache line; rarely used parts live in Extra.
struct Record {
    uint32_t generation = 1;
    uint8_t kind = kFloat;
    uint8_t flags = kDead;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    float duration = 0.0f;
    float time = 0.0f;  // before the start: minus the delay left; then time into the loop or pass
    int32_t loops = 1;  // -1: for ever
    int32_t loop = 0;   // loops done (endless, not incremental: only its parity)
    uint32_t targetIndex = 0;  // 0: none
    uint32_t targetGeneration = 0;
    Vec4 a{0.0f};  // start (punch: w = vibrato; float: x = from, y = to)
    Vec4 b{0.0f};  // end (punch: the punch, w = elasticity; rotate: axis, half angle)
};
static_assert(sizeof(Record) == 64);

struct Item {
    uint8_t op = kAppend;
    uint32_t index = 0;              // member tween (append, join)
    float seconds = 0.0f;            // interval
    float at = 0.0f, length = 0.0f;  // laid out when the sequence starts
    std::function<void()> fn;        // callback
};

// What only some kinds use.
struct Extra {
    std::vector<Vec4> path;    // [0] the start, then the waypoints; w: distance from the start
    std::vector<Quat> facing;  // path: the rotation along each segment
    std::vector<Item> items;   // sequence
};

// Slots in fixed blocks, so that records and callbacks stay put while callbacks make tweens.
// Parallel arrays keep each walk over hot data dense.
struct Chunk {
    Record rec[kChunkSize];
    std::function<void(float)> onValue[kChunkSize];
    std::function<void()> onComplete[kChunkSize];
    int id[kChunkSize] = {};
    Extra extra[kChunkSize];
};

inline Vec4 fromQuat(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

// eulerToQuat (q = qy * qx * qz) multiplied out, skipping the sines of zero angles: a spin about
// one axis costs one sine and cosine.
inline Quat eulerQuat(Vec3 degrees) {
    float s[3] = {0.0f, 0.0f, 0.0f}, c[3] = {1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        if (degrees[k] == 0.0f) continue;
        const float half = degrees[k] * (0.5f * kDegToRad);
        s[k] = std::sin(half);
        c[k] = std::cos(half);
    }
    return Quat(c[0] * c[1] * c[2] + s[0] * s[1] * s[2], s[0] * c[1] * c[2] + c[0] * s[1] * s[2],
                c[0] * s[1] * c[2] - s[0] * c[1] * s[2], c[0] * c[1] * s[2] - s[0] * s[1] * c[2]);
}

// Exact at both ends, unlike a + (b - a) * v.
template <class T>
inline T lerp(T a, T b, float v) {
    return a * (1.0f - v) + b * v;
}

// From s to e at eased progress v, shifted by n whole runs (incremental loops).
template <class T>
inline T between(T s, T e, float n, float v) {
    if (n != 0.0f) {
        const T step = (e - s) * n;
        s += step;
        e += step;
    }
    return lerp(s, e, v);
}

inline bool finiteNonNegative(float x) {
    return std::isfinite(x) && x >= 0.0f;
}

inline const char* kindName(uint8_t kind) {
    static const char* const names[] = {"floatTo",    "move",   "moveX",       "moveY",
                                        "moveZ",      "rotate", "localRotate", "scale",
                                        "punchScale", "path",   "sequence"};
    return kind <= kSeq ? names[kind] : "tween";
}

inline std::string number(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}

}  // namespace th::tween_detail

namespace th {

// Only tween_service.cpp and tween_sequence.cpp include this header.
using namespace tween_detail;

struct TweenService::Impl {
    TweenService& self;
    Scene& scene;
    Log& log;
    std::vector<std::unique_ptr<Chunk>> chunks;
    uint32_t used = 0;
    std::vector<uint32_t> free;
    std::vector<uint32_t> running;   // top-level, in creation order
    std::vector<uint32_t> incoming;  // made since the last update
    std::vector<uint32_t> fresh;     // during update: `incoming` as it was when the update began
    std::vector<uint32_t> kept;      // the walk's survivors, becoming `running`
    std::vector<uint32_t> dropped;   // the walk's ended tweens, released after it
    size_t liveCount = 0;
    int busy = 0;  // update or a callback is running: slots must not be released now

    Impl(TweenService& s, Scene& sc, Log& l) : self(s), scene(sc), log(l) {}

    struct Busy {
        int& n;
        explicit Busy(int& c) : n(c) { ++n; }
        ~Busy() { --n; }
    };

    static Record* record(const Tween& t) {
        return t.service_ ? t.service_->impl_->live(t.index_, t.generation_) : nullptr;
    }

    Record& rec(uint32_t i) const { return chunks[i >> kChunkShift]->rec[i & (kChunkSize - 1)]; }
    Extra& extra(uint32_t i) const { return chunks[i >> kChunkShift]->extra[i & (kChunkSize - 1)]; }
    std::function<void()>& onComplete(uint32_t i) const {
        return chunks[i >> kChunkShift]->onComplete[i & (kChunkSize - 1)];
    }
    int& id(uint32_t i) const { return chunks[i >> kChunkShift]->id[i & (kChunkSize - 1)]; }
    std::function<void(float)>& onValue(uint32_t i) const {
        return chunks[i >> kChunkShift]->onValue[i & (kChunkSize - 1)];
    }
    Record* live(uint32_t i, uint32_t generation) const {
        if (i >= used) return nullptr;
        Record& r = rec(i);
        return r.generation == generation ? &r : nullptr;
    }

    void warn(const std::string& what) const { log("tween: " + what); }

    void setTarget(Record& r, ObjectRef target) {
        if (!target.scene() || target.index() == 0) {
            r.targetIndex = r.targetGeneration = 0;
        } else if (target.scene() != &scene) {
            warn(std::string(kindName(r.kind)) +
                 ": the target belongs to another scene; the tween ends");
            r.targetIndex = std::numeric_limits<uint32_t>::max();  // never a live object
            r.targetGeneration = 0;
        } else {
            r.targetIndex = target.index();
            r.targetGeneration = target.generation();
        }
    }

    [[gnu::noinline, gnu::cold]] float badDuration(uint8_t kind, float duration) const;

    // The one-axis moves keep their end value in b.x; the kind says which axis it is.
    Tween makeAxis(uint8_t kind, ObjectRef target, float to, float duration);

    Tween make(uint8_t kind, ObjectRef target, float duration);

    // False when the tween must end silently; `o` is null for a tween without a target.
    bool targetAlive(const Record& r, Object*& o) const;

    void end(Record& r);

    void endWithMembers(uint32_t i, Record& r);

    // Only once no list refers to the slot and no callback of it can be running.
    void release(uint32_t i);

    [[gnu::noinline]] void releaseMembers(uint32_t i);

    // Called in place: the tween has ended, so no handle can replace the function meanwhile, and
    // no slot is released while a callback runs.
    void runComplete(uint32_t i, const Record& r);

    // Reads the start value from the target.
    void begin(uint32_t i, Record& r, Object* o);

    void applyPath(uint32_t i, const Record& r, Object* o, int loop, float v, bool backward);

    // Writes the value at raw progress p (0..1) of loop `loop`.
    [[gnu::always_inline]] void apply(uint32_t i, const Record& r, Object* o, int loop, float p) {
        const bool backward = r.loopType == LoopType::Yoyo && (loop & 1);
        if (backward) p = 1.0f - p;
        const float v = ease(r.ease, p);
        const float n = r.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
        switch (r.kind) {
            case kFloat: {
                onValue(i)(between(r.a.x, r.a.y, n, v));
                break;
            }
            case kMove: {
                o->setPosition(between(Vec3(r.a), Vec3(r.b), n, v));
                break;
            }
            case kMoveX:
            case kMoveY:
            case kMoveZ: {
                Vec3 p3 = o->position();
                p3[r.kind - kMoveX] = between(r.a.x, r.b.x, n, v);
                o->setPosition(p3);
                break;
            }
            case kRotate: {
                const float half = r.b.w * (n + v);
                const float sh = std::sin(half);
                o->setRotation(toQuat(r.a) *
                               Quat(std::cos(half), r.b.x * sh, r.b.y * sh, r.b.z * sh));
                break;
            }
            case kLocalRotate: {
                o->setLocalRotation(eulerQuat(between(Vec3(r.a), Vec3(r.b), n, v)));
                break;
            }
            case kScale: {
                o->setLocalScale(between(Vec3(r.a), Vec3(r.b), n, v));
                break;
            }
            case kPunch: {
                const Vec3 start(r.a);
                if (v <= 0.0f || v >= 1.0f) {
                    o->setLocalScale(start);
                    break;
                }
                constexpr float kTwoPi = 6.28318530717958647692f;
                float swing = std::sin(kTwoPi * r.a.w * v);
                if (swing < 0.0f) swing *= r.b.w;
                o->setLocalScale(start + Vec3(r.b) * (swing * (1.0f - v)));
                break;
            }
            case kPath:
                applyPath(i, r, o, loop, v, backward);
                break;
        }
    }

    // Jumps to the end of the last loop (or the current one, when endless) and runs onComplete.
    void complete(uint32_t i, Record& r, Object* o);

    void addLoops(Record& r, double n);

    void advance(uint32_t i, Record& r, Object* o, float dt);

    // ---- sequences

    float memberLength(const Record& m) const;

    void layout(uint32_t i, Record& r);

    // Puts a member at `position` seconds into its own time line.
    void seekMember(uint32_t i, float position, bool forward);

    // Moves the sequence's time line from `from` to `to` (backwards when !forward), running what
    // lies between; false when the sequence ended meanwhile.
    bool sweep(uint32_t i, float from, float to, bool forward);

    void rewindMembers(uint32_t i);

    // Runs the current pass up to `time` seconds into it.
    bool sweepPass(uint32_t i, Record& r, float time);

    // Starts the next pass; false when the sequence ended meanwhile.
    bool nextPass(uint32_t i, Record& r);

    void finishSequence(uint32_t i, Record& r);

    void advanceSequence(uint32_t i, Record& r, float dt);

    void completeSequence(uint32_t i, Record& r);

    void addItem(uint32_t seq, uint8_t op, const Tween& t, float seconds, std::function<void()> fn);

    // ---- service

    void kill(uint32_t i, Record& r, bool completing);

    // The common case, kept lean: started, playing, and still within its loop. False: take the
    // full step.
    [[gnu::always_inline]] bool stepWithin(uint32_t i, Record& r, float dt) {
        if ((r.flags & (kStarted | kPaused)) != kStarted || r.loopType != LoopType::Restart)
            return false;
        const float t = r.time + dt;
        if (!(t < r.duration)) return false;
        if (r.kind == kFloat && r.targetIndex == 0) {
            r.time = t;
            const float v = ease(r.ease, t / r.duration);
            onValue(i)(r.a.x * (1.0f - v) + r.a.y * v);
            return true;
        }
        if (r.kind == kSeq || r.targetIndex == 0) return false;
        Object* o = scene.object(r.targetIndex, r.targetGeneration);
        if (!o || o->destroyRequested()) return false;
        r.time = t;
        apply(i, r, o, r.loop, t / r.duration);
        return true;
    }

    void step(uint32_t i, Record& r, float dt);

    void update(float dt);

    // Takes a tween off the lists; its slot is released by releaseDropped().
    void drop(uint32_t i, Record& r);

    void releaseDropped();

    // Visits the live tweens (sequence members too) that `match`, in creation order, skipping any
    // that callbacks make meanwhile (they are past the lists' sizes at the start).
    template <class Match, class Fn>
    int forEachLive(Match match, Fn fn) {
        const std::vector<uint32_t>* lists[] = {&running, &fresh, &incoming};
        const size_t sizes[] = {running.size(), fresh.size(), incoming.size()};
        int count = 0;
        auto visit = [&](uint32_t i) {
            Record& r = rec(i);
            if ((r.flags & kDead) || !match(i, r)) return;
            ++count;
            fn(i, r);
        };
        for (int l = 0; l < 3; ++l) {
            for (size_t k = 0; k < sizes[l]; ++k) {
                const uint32_t i = (*lists[l])[k];
                if (rec(i).flags & kMember) continue;  // through its sequence
                const bool sequence = rec(i).kind == kSeq;
                const size_t members = sequence ? extra(i).items.size() : 0;
                visit(i);
                const std::vector<Item>& items = extra(i).items;
                for (size_t m = 0; m < members; ++m)
                    if (items[m].op == kAppend || items[m].op == kJoin) visit(items[m].index);
            }
        }
        return count;
    }

    template <class Fn>
    int forEachWithTarget(ObjectRef target, Fn fn) {
        if (target.scene() != &scene || target.index() == 0) return 0;
        return forEachLive(
            [&](uint32_t, const Record& r) {
                return r.targetIndex == target.index() && r.targetGeneration == target.generation();
            },
            fn);
    }

    void clear();
};

}  // namespace th
