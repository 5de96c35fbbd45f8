#include "platform/tween/tween_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/log.h"

namespace th {

namespace {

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

Vec4 fromQuat(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat toQuat(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

// eulerToQuat (q = qy * qx * qz) multiplied out, skipping the sines of zero angles: a spin about
// one axis costs one sine and cosine.
Quat eulerQuat(Vec3 degrees) {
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
T lerp(T a, T b, float v) {
    return a * (1.0f - v) + b * v;
}

// From s to e at eased progress v, shifted by n whole runs (incremental loops).
template <class T>
T between(T s, T e, float n, float v) {
    if (n != 0.0f) {
        const T step = (e - s) * n;
        s += step;
        e += step;
    }
    return lerp(s, e, v);
}

bool finiteNonNegative(float x) {
    return std::isfinite(x) && x >= 0.0f;
}

const char* kindName(uint8_t kind) {
    static const char* const names[] = {"floatTo",    "move",   "moveX",       "moveY",
                                        "moveZ",      "rotate", "localRotate", "scale",
                                        "punchScale", "path",   "sequence"};
    return kind <= kSeq ? names[kind] : "tween";
}

std::string number(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}

}  // namespace

float easeValue(Ease e, float t) {
    return ease(e, t);
}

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

    [[gnu::noinline, gnu::cold]] float badDuration(uint8_t kind, float duration) const {
        warn(std::string(kindName(kind)) + ": duration " + number(duration) +
             " is not a number of seconds >= 0; using 0");
        return 0.0f;
    }

    // The one-axis moves keep their end value in b.x; the kind says which axis it is.
    Tween makeAxis(uint8_t kind, ObjectRef target, float to, float duration) {
        Tween t = make(kind, target, duration);
        rec(t.index_).b.x = to;
        return t;
    }

    Tween make(uint8_t kind, ObjectRef target, float duration) {
        uint32_t i;
        if (!free.empty()) {
            i = free.back();
            free.pop_back();
        } else {
            if ((used & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique<Chunk>());
            i = used++;
        }
        Record& r = rec(i);
        const uint32_t generation = r.generation;
        r = Record{};
        r.generation = generation;
        r.kind = kind;
        r.flags = kListed;
        r.duration = finiteNonNegative(duration) ? duration : badDuration(kind, duration);
        if (target.scene() == &scene) {
            r.targetIndex = target.index();
            r.targetGeneration = target.generation();
        } else {
            setTarget(r, target);
        }
        id(i) = 0;
        incoming.push_back(i);
        ++liveCount;
        return Tween(&self, i, generation);
    }

    // False when the tween must end silently; `o` is null for a tween without a target.
    bool targetAlive(const Record& r, Object*& o) const {
        o = nullptr;
        if (r.targetIndex == 0) return r.kind == kFloat || r.kind == kSeq;
        o = scene.object(r.targetIndex, r.targetGeneration);
        return o && !o->destroyRequested();
    }

    void end(Record& r) {
        ++r.generation;
        r.flags |= kDead;
        --liveCount;
    }

    void endWithMembers(uint32_t i, Record& r) {
        end(r);
        if (r.kind != kSeq) return;
        for (const Item& it : extra(i).items)
            if (it.op == kAppend || it.op == kJoin)
                if (Record& m = rec(it.index); !(m.flags & kDead)) end(m);
    }

    // Only once no list refers to the slot and no callback of it can be running.
    void release(uint32_t i) {
        Record& r = rec(i);
        if (r.kind == kSeq) releaseMembers(i);
        if (r.flags & kHasComplete) onComplete(i) = nullptr;
        if (r.kind == kFloat) onValue(i) = nullptr;
        r.flags = kDead;
        free.push_back(i);
    }

    [[gnu::noinline]] void releaseMembers(uint32_t i) {
        Extra& e = extra(i);
        for (const Item& it : e.items) {
            if (it.op != kAppend && it.op != kJoin) continue;
            Record& m = rec(it.index);
            if (m.flags & kListed)
                m.flags &= ~kMember;  // released when its list drops it
            else
                release(it.index);
        }
        e.items.clear();
    }

    // Called in place: the tween has ended, so no handle can replace the function meanwhile, and
    // no slot is released while a callback runs.
    void runComplete(uint32_t i, const Record& r) {
        if (!(r.flags & kHasComplete)) return;
        Busy b(busy);
        onComplete(i)();
    }

    // Reads the start value from the target.
    void begin(uint32_t i, Record& r, Object* o) {
        r.flags |= kStarted;
        const bool rel = r.flags & kRelative;
        switch (r.kind) {
            case kFloat:
                if (rel) r.a.y += r.a.x;
                break;
            case kMove: {
                const Vec3 p = o->position();
                r.a = Vec4(p, 0.0f);
                if (rel) r.b += r.a;
                break;
            }
            case kMoveX:
            case kMoveY:
            case kMoveZ:
                r.a.x = o->position()[r.kind - kMoveX];
                if (rel) r.b.x += r.a.x;
                break;
            case kRotate: {
                // Kept as start * (axis, angle)^v: one sine and cosine per update, not a slerp.
                const Quat start = o->rotation();
                const Quat end = rel ? glm::normalize(toQuat(r.b) * start) : toQuat(r.b);
                Quat d = glm::conjugate(start) * end;
                if (d.w < 0.0f) d = -d;  // the shortest way
                const Vec3 v(d.x, d.y, d.z);
                const float len = glm::length(v);
                r.a = fromQuat(start);
                r.b = len > 1e-7f ? Vec4(v / len, std::atan2(len, d.w))
                                  : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
                break;
            }
            case kLocalRotate:
                r.a = Vec4(o->localEulerAngles(), 0.0f);
                if (rel) r.b += r.a;
                break;
            case kScale:
                r.a = Vec4(o->localScale(), 0.0f);
                if (rel) r.b += r.a;
                break;
            case kPunch:
                r.a = Vec4(o->localScale(), r.a.w);
                break;
            case kPath: {
                std::vector<Vec4>& pts = extra(i).path;
                const Vec3 start = o->position();
                pts[0] = Vec4(start, 0.0f);
                float distance = 0.0f;
                for (size_t k = 1; k < pts.size(); ++k) {
                    Vec3 p(pts[k]);
                    if (rel) p += start;
                    distance += glm::length(p - Vec3(pts[k - 1]));
                    pts[k] = Vec4(p, distance);
                }
                if (r.flags & kOrient) {
                    std::vector<Quat>& facing = extra(i).facing;
                    facing.clear();
                    for (size_t k = 1; k < pts.size(); ++k)
                        facing.push_back(lookRotation(Vec3(pts[k]) - Vec3(pts[k - 1]), kWorldUp));
                }
                break;
            }
            case kSeq:
                layout(i, r);
                break;
        }
    }

    void applyPath(uint32_t i, const Record& r, Object* o, int loop, float v, bool backward) {
        const std::vector<Vec4>& pts = extra(i).path;
        Vec3 offset(0.0f);
        if (r.loopType == LoopType::Incremental && loop > 0)
            offset = (Vec3(pts.back()) - Vec3(pts.front())) * static_cast<float>(loop);
        const float total = pts.back().w;
        if (pts.size() < 2 || total <= 0.0f) {
            o->setPosition(Vec3(pts.front()) + offset);
            return;
        }
        // First segment of non-zero length that ends at or after the distance (the last one past
        // the end, so that overshooting eases extrapolate along it).
        const float d = v * total;
        size_t k = 1;
        while (k + 1 < pts.size() && (pts[k].w < d || pts[k].w <= pts[k - 1].w)) ++k;
        while (k > 1 && pts[k].w <= pts[k - 1].w) --k;
        const Vec4 p0 = pts[k - 1], p1 = pts[k];
        const float len = p1.w - p0.w;
        const Vec3 pos = v >= 1.0f ? Vec3(pts.back()) : lerp(Vec3(p0), Vec3(p1), (d - p0.w) / len);
        o->setPosition(pos + offset);
        if (r.flags & kOrient)
            o->setRotation(backward ? lookRotation(Vec3(p0) - Vec3(p1), kWorldUp)
                                    : extra(i).facing[k - 1]);
    }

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
    void complete(uint32_t i, Record& r, Object* o) {
        const int last = r.loops > 0 ? r.loops - 1 : r.loop;
        end(r);
        apply(i, r, o, last, 1.0f);
        runComplete(i, r);
    }

    void addLoops(Record& r, double n) {
        if (r.loops < 0 && r.loopType != LoopType::Incremental)
            r.loop = (r.loop + static_cast<int32_t>(std::fmod(n, 2.0))) & 1;
        else
            r.loop = static_cast<int32_t>(
                std::min<double>(r.loop + n, std::numeric_limits<int32_t>::max()));
    }

    void advance(uint32_t i, Record& r, Object* o, float dt) {
        float t = r.time + dt;
        if (!(r.flags & kStarted)) {
            if (t < 0.0f) {
                r.time = t;
                return;
            }
            begin(i, r, o);
        }
        if (r.duration <= 0.0f) {
            if (r.loops >= 0) return complete(i, r, o);
            addLoops(r, 1);
            r.time = 0.0f;
            return apply(i, r, o, r.loop, 1.0f);
        }
        if (t >= r.duration) {
            if (r.loops >= 0 && r.loop + 1 >= r.loops) return complete(i, r, o);
            // Capped, so that an absurd dt cannot overflow the loop count.
            const double n = std::min(std::floor(static_cast<double>(t) / r.duration), 1e9);
            if (r.loops >= 0 && r.loop + n >= r.loops) return complete(i, r, o);
            addLoops(r, n);
            t = std::clamp(static_cast<float>(t - n * r.duration), 0.0f, r.duration);
        }
        r.time = t;
        apply(i, r, o, r.loop, t / r.duration);
    }

    // ---- sequences

    float memberLength(const Record& m) const {
        const float delay = m.flags & kStarted ? 0.0f : std::max(0.0f, -m.time);
        return delay + m.duration * static_cast<float>(std::max(m.loops, 1));
    }

    void layout(uint32_t i, Record& r) {
        float end = 0.0f, previous = 0.0f;
        for (Item& it : extra(i).items) {
            switch (it.op) {
                case kAppend:
                case kJoin: {
                    Record& m = rec(it.index);
                    if (m.loops < 0) {
                        warn("a sequence member loops for ever; it loops once");
                        m.loops = 1;
                    }
                    it.at = it.op == kJoin ? previous : end;
                    it.length = memberLength(m);
                    break;
                }
                case kInterval:
                    it.at = end;
                    it.length = it.seconds;
                    break;
                case kCallback:
                    it.at = end;
                    it.length = 0.0f;
                    break;
            }
            previous = it.at;
            end = std::max(end, it.at + it.length);
        }
        r.duration = end;
    }

    // Puts a member at `position` seconds into its own time line.
    void seekMember(uint32_t i, float position, bool forward) {
        Record& m = rec(i);
        if (m.flags & kDead) return;
        Object* o;
        if (!targetAlive(m, o)) return endWithMembers(i, m);
        const float local = position - std::max(0.0f, -m.time);
        if (!(m.flags & kStarted)) {
            if (local < 0.0f || (local <= 0.0f && !forward)) return;
            begin(i, m, o);
        }
        const int loops = std::max(m.loops, 1);
        if (local < 0.0f || (local <= 0.0f && (!forward || m.duration > 0.0f)))
            return apply(i, m, o, 0, 0.0f);
        if (m.duration <= 0.0f || local >= m.duration * static_cast<float>(loops))
            return apply(i, m, o, loops - 1, 1.0f);
        const int loop = static_cast<int>(std::min<double>(local / m.duration, loops - 1));
        apply(i, m, o, loop,
              std::min(1.0f, (local - static_cast<float>(loop) * m.duration) / m.duration));
    }

    // Moves the sequence's time line from `from` to `to` (backwards when !forward), running what
    // lies between; false when the sequence ended meanwhile.
    bool sweep(uint32_t i, float from, float to, bool forward) {
        const uint32_t generation = rec(i).generation;
        const std::vector<Item>& items = extra(i).items;  // fixed once started
        const size_t n = items.size();
        for (size_t k = 0; k < n; ++k) {
            const Item& it = items[forward ? k : n - 1 - k];
            if (it.op == kInterval) continue;
            if (it.op == kCallback) {
                const bool crossed =
                    forward ? from < it.at && it.at <= to : to <= it.at && it.at < from;
                if (crossed && it.fn) {
                    Busy b(busy);
                    it.fn();
                }
            } else {
                const float s = it.at, e = it.at + it.length;
                if (forward ? (s <= to && e >= from) : (s <= from && e >= to))
                    seekMember(it.index, to - s, forward);
                Record& m = rec(it.index);
                if (forward && from < e && e <= to && !(m.flags & kDead) &&
                    (m.flags & kHasComplete)) {
                    const std::function<void()> fn = onComplete(it.index);  // it may replace itself
                    Busy b(busy);
                    fn();
                }
            }
            if (rec(i).generation != generation) return false;
        }
        return true;
    }

    void rewindMembers(uint32_t i) {
        const std::vector<Item>& items = extra(i).items;
        for (size_t k = items.size(); k-- > 0;) {
            const Item& it = items[k];
            if (it.op != kAppend && it.op != kJoin) continue;
            Record& m = rec(it.index);
            Object* o;
            if ((m.flags & (kDead | kStarted)) == kStarted && targetAlive(m, o))
                apply(it.index, m, o, 0, 0.0f);
        }
    }

    // Runs the current pass up to `time` seconds into it.
    bool sweepPass(uint32_t i, Record& r, float time) {
        const bool forward = !(r.loopType == LoopType::Yoyo && (r.loop & 1));
        const float d = r.duration;
        float from;
        if (r.flags & kFresh)
            from = forward ? (r.loop == 0 || r.loopType != LoopType::Yoyo ? -1.0f : 0.0f) : d;
        else
            from = forward ? r.time : d - r.time;
        r.flags &= ~kFresh;
        r.time = time;
        return sweep(i, from, forward ? time : d - time, forward);
    }

    // Starts the next pass; false when the sequence ended meanwhile.
    bool nextPass(uint32_t i, Record& r) {
        addLoops(r, 1);
        r.time = 0.0f;
        r.flags |= kFresh;
        if (r.loopType == LoopType::Yoyo) return true;
        const uint32_t generation = r.generation;
        rewindMembers(i);
        return r.generation == generation;
    }

    void finishSequence(uint32_t i, Record& r) {
        endWithMembers(i, r);
        runComplete(i, r);
    }

    void advanceSequence(uint32_t i, Record& r, float dt) {
        if (!(r.flags & kStarted)) {
            const float t = r.time + dt;
            if (t < 0.0f) {
                r.time = t;
                return;
            }
            begin(i, r, nullptr);
            r.flags |= kFresh;
            r.time = 0.0f;
            dt = t;
        }
        // A pass per loop crossed, but an empty sequence loops at most once per update.
        for (int guard = 0; guard < 1000; ++guard) {
            const float t = std::min(r.time + dt, r.duration);
            dt -= t - r.time;
            if (!sweepPass(i, r, t)) return;
            if (t < r.duration) return;
            if (r.loops >= 0 && r.loop + 1 >= r.loops) return finishSequence(i, r);
            if (!nextPass(i, r) || r.duration <= 0.0f || dt <= 0.0f) return;
        }
    }

    void completeSequence(uint32_t i, Record& r) {
        const uint32_t generation = r.generation;
        if (!(r.flags & kStarted)) {
            begin(i, r, nullptr);
            r.flags |= kFresh;
            r.time = 0.0f;
        }
        if (!sweepPass(i, r, r.duration)) return;
        if (r.loops >= 0 && r.loop + 1 < r.loops) {
            // Straight to the last pass, which sets the final state.
            if (!nextPass(i, r)) return;
            r.loop = r.loops - 1;
            if (!sweepPass(i, r, r.duration)) return;
        }
        if (r.generation == generation) finishSequence(i, r);
    }

    void addItem(uint32_t seq, uint8_t op, const Tween& t, float seconds,
                 std::function<void()> fn) {
        if (rec(seq).flags & kStarted) {
            warn("sequence: items can only be added before its first update; ignored");
            return;
        }
        Item it;
        it.op = op;
        if (op == kAppend || op == kJoin) {
            Record* m = t.service_ == &self ? live(t.index_, t.generation_) : nullptr;
            const char* refusal = !m                    ? "has ended or belongs to another service"
                                  : m->kind == kSeq     ? "is a sequence (sequences do not nest)"
                                  : m->flags & kMember  ? "is in a sequence already"
                                  : m->flags & kStarted ? "has started already"
                                                        : nullptr;
            if (refusal) {
                warn(std::string("sequence: the tween to add ") + refusal + "; ignored");
                return;
            }
            m->flags |= kMember;
            it.index = t.index_;
        } else if (op == kInterval && !finiteNonNegative(seconds)) {
            warn("sequence: interval " + number(seconds) +
                 " is not a number of seconds >= 0; using 0");
            seconds = 0.0f;
        }
        it.seconds = seconds;
        it.fn = std::move(fn);
        extra(seq).items.push_back(std::move(it));
    }

    // ---- service

    void kill(uint32_t i, Record& r, bool completing) {
        Object* o;
        if (!completing || !targetAlive(r, o)) return endWithMembers(i, r);
        if (r.kind == kSeq) return completeSequence(i, r);
        if (!(r.flags & kStarted)) begin(i, r, o);
        complete(i, r, o);
    }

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

    void step(uint32_t i, Record& r, float dt) {
        Object* o;
        if (!targetAlive(r, o)) return endWithMembers(i, r);
        if (r.flags & kPaused) return;
        if (r.kind == kSeq) return advanceSequence(i, r, dt);
        advance(i, r, o, dt);
    }

    void update(float dt) {
        if (busy > 0) return;  // from a callback: the running update carries on
        if (!finiteNonNegative(dt)) dt = 0.0f;
        Busy b(busy);
        // Older tweens first, then the ones made since; tweens made during the walk wait in
        // `incoming`. The lists stay whole during the walk, so that by-target calls from callbacks
        // see every tween once.
        fresh.swap(incoming);
        kept.clear();
        for (const std::vector<uint32_t>* list : {&running, &fresh}) {
            for (const uint32_t i : *list) {
                Record& r = rec(i);
                if (!(r.flags & (kDead | kMember)) && !stepWithin(i, r, dt)) step(i, r, dt);
                if (r.flags & (kDead | kMember))
                    drop(i, r);
                else
                    kept.push_back(i);
            }
        }
        running.swap(kept);
        fresh.clear();
        // Only now: a slot reused during the walk would be met again through its old list entry.
        releaseDropped();
    }

    // Takes a tween off the lists; its slot is released by releaseDropped().
    void drop(uint32_t i, Record& r) {
        r.flags &= ~kListed;
        if (!(r.flags & kMember)) dropped.push_back(i);
    }

    void releaseDropped() {
        for (const uint32_t i : dropped) release(i);
        dropped.clear();
    }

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

    void clear() {
        for (uint32_t i = 0; i < used; ++i)
            if (Record& r = rec(i); !(r.flags & kDead)) end(r);
        if (busy > 0) return;  // released by the next update
        for (std::vector<uint32_t>* list : {&running, &fresh, &incoming}) {
            for (uint32_t i : *list) drop(i, rec(i));
            list->clear();
        }
        releaseDropped();
    }
};

// ---- handle

bool Tween::isActive() const {
    return TweenService::Impl::record(*this) != nullptr;
}

bool Tween::isPlaying() const {
    const Record* r = TweenService::Impl::record(*this);
    return r && !(r->flags & kPaused);
}

Tween& Tween::setEase(Ease ease) {
    if (Record* r = TweenService::Impl::record(*this)) r->ease = ease;
    return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
    if (Record* r = TweenService::Impl::record(*this)) {
        r->loops = count == -1 ? -1 : std::max(count, 1);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    if (Record* r = TweenService::Impl::record(*this)) {
        if (r->flags & kStarted)
            service_->impl_->warn(std::string(kindName(r->kind)) +
                                  ": setRelative after the start is ignored");
        else if (relative)
            r->flags |= kRelative;
        else
            r->flags &= ~kRelative;
    }
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    if (Record* r = TweenService::Impl::record(*this)) {
        TweenService::Impl& s = *service_->impl_;
        if (r->flags & kStarted) {
            s.warn(std::string(kindName(r->kind)) + ": setDelay after the start is ignored");
        } else if (!finiteNonNegative(seconds)) {
            s.warn(std::string(kindName(r->kind)) + ": delay " + number(seconds) +
                   " is not a number of seconds >= 0; using 0");
            r->time = 0.0f;
        } else {
            r->time = -seconds;
        }
    }
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
    if (Record* r = TweenService::Impl::record(*this)) {
        if (fn)
            r->flags |= kHasComplete;
        else
            r->flags &= ~kHasComplete;
        service_->impl_->onComplete(index_).swap(fn);
    }
    return *this;
}

Tween& Tween::setId(int id) {
    if (TweenService::Impl::record(*this)) service_->impl_->id(index_) = id;
    return *this;
}

Tween& Tween::setTarget(ObjectRef target) {
    if (Record* r = TweenService::Impl::record(*this)) service_->impl_->setTarget(*r, target);
    return *this;
}

ObjectRef Tween::target() const {
    const Record* r = TweenService::Impl::record(*this);
    if (!r || r->targetIndex == 0) return nullptr;
    return ObjectRef(&service_->impl_->scene, r->targetIndex, r->targetGeneration);
}

void Tween::kill(bool complete) {
    if (Record* r = TweenService::Impl::record(*this)) service_->impl_->kill(index_, *r, complete);
}

void Tween::pause() {
    if (Record* r = TweenService::Impl::record(*this)) r->flags |= kPaused;
}

void Tween::play() {
    if (Record* r = TweenService::Impl::record(*this)) r->flags &= ~kPaused;
}

Sequence& Sequence::append(Tween tween) {
    if (isActive()) service_->impl_->addItem(index_, kAppend, tween, 0.0f, nullptr);
    return *this;
}

Sequence& Sequence::join(Tween tween) {
    if (isActive()) service_->impl_->addItem(index_, kJoin, tween, 0.0f, nullptr);
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (isActive()) service_->impl_->addItem(index_, kInterval, Tween(), seconds, nullptr);
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
    if (isActive()) service_->impl_->addItem(index_, kCallback, Tween(), 0.0f, std::move(fn));
    return *this;
}

// ---- service

TweenService::TweenService(Scene& scene, Log& log)
    : impl_(std::make_unique<Impl>(*this, scene, log)) {}

TweenService::~TweenService() = default;

Tween TweenService::move(ObjectRef target, Vec3 to, float duration) {
    Tween t = impl_->make(kMove, target, duration);
    impl_->rec(t.index_).b = Vec4(to, 0.0f);
    return t;
}

Tween TweenService::moveX(ObjectRef target, float to, float duration) {
    return impl_->makeAxis(kMoveX, target, to, duration);
}

Tween TweenService::moveY(ObjectRef target, float to, float duration) {
    return impl_->makeAxis(kMoveY, target, to, duration);
}

Tween TweenService::moveZ(ObjectRef target, float to, float duration) {
    return impl_->makeAxis(kMoveZ, target, to, duration);
}

Tween TweenService::rotate(ObjectRef target, Quat to, float duration) {
    Tween t = impl_->make(kRotate, target, duration);
    impl_->rec(t.index_).b = fromQuat(glm::normalize(to));
    return t;
}

Tween TweenService::localRotate(ObjectRef target, Vec3 toDegrees, float duration) {
    Tween t = impl_->make(kLocalRotate, target, duration);
    impl_->rec(t.index_).b = Vec4(toDegrees, 0.0f);
    return t;
}

Tween TweenService::scale(ObjectRef target, Vec3 to, float duration) {
    Tween t = impl_->make(kScale, target, duration);
    impl_->rec(t.index_).b = Vec4(to, 0.0f);
    return t;
}

Tween TweenService::punchScale(ObjectRef target, Vec3 punch, float duration, int vibrato,
                               float elasticity) {
    if (vibrato < 1) {
        impl_->warn("punchScale: vibrato " + std::to_string(vibrato) + " is below 1; using 1");
        vibrato = 1;
    }
    if (!(elasticity >= 0.0f && elasticity <= 1.0f)) {
        impl_->warn("punchScale: elasticity " + number(elasticity) + " is outside 0..1; clamped");
        elasticity = std::isnan(elasticity) ? 1.0f : std::clamp(elasticity, 0.0f, 1.0f);
    }
    Tween t = impl_->make(kPunch, target, duration);
    Record& r = impl_->rec(t.index_);
    r.a.w = static_cast<float>(vibrato);
    r.b = Vec4(punch, elasticity);
    return t;
}

Tween TweenService::path(ObjectRef target, const std::vector<Vec3>& waypoints, float duration,
                         PathOrient orient) {
    Tween t = impl_->make(kPath, target, duration);
    std::vector<Vec4>& pts = impl_->extra(t.index_).path;
    pts.assign(1, Vec4(0.0f));
    for (const Vec3& p : waypoints) pts.emplace_back(p, 0.0f);
    if (orient == PathOrient::Full3D) impl_->rec(t.index_).flags |= kOrient;
    return t;
}

Tween TweenService::floatTo(float from, float to, float duration,
                            std::function<void(float)> onUpdate, ObjectRef owner) {
    Tween t = impl_->make(kFloat, owner, duration);
    Record& r = impl_->rec(t.index_);
    r.a.x = from;
    r.a.y = to;
    impl_->onValue(t.index_) = onUpdate ? std::move(onUpdate) : [](float) {};
    return t;
}

Sequence TweenService::sequence() {
    const Tween t = impl_->make(kSeq, nullptr, 0.0f);
    return Sequence(this, t.index_, t.generation_);
}

void TweenService::update(float dt) {
    impl_->update(dt);
}

int TweenService::kill(ObjectRef target, bool complete) {
    return impl_->forEachWithTarget(target,
                                    [&](uint32_t i, Record& r) { impl_->kill(i, r, complete); });
}

int TweenService::killById(int id, bool complete) {
    if (id == 0) return 0;
    return impl_->forEachLive([&](uint32_t i, const Record&) { return impl_->id(i) == id; },
                              [&](uint32_t i, Record& r) { impl_->kill(i, r, complete); });
}

int TweenService::pause(ObjectRef target) {
    return impl_->forEachWithTarget(target, [](uint32_t, Record& r) { r.flags |= kPaused; });
}

int TweenService::play(ObjectRef target) {
    return impl_->forEachWithTarget(target, [](uint32_t, Record& r) { r.flags &= ~kPaused; });
}

bool TweenService::isTweening(ObjectRef target) const {
    return impl_->forEachWithTarget(target, [](uint32_t, Record&) {}) > 0;
}

size_t TweenService::activeCount() const {
    return impl_->liveCount;
}

void TweenService::clear() {
    impl_->clear();
}

}  // namespace th
