/*
 * Runs timed changes of positions, rotations, scales and plain floats, and implements the handles
 * that control them. Each tween is a record in a reusable slot, and a handle pairs the slot's
 * index with a generation that end raises, so old handles stop matching. New tweens wait in
 * incoming until update takes them into its walk, where step checks the target, begin captures the
 * start values once the delay is over, and advance works out loop and fraction until complete.
 * Ending and releasing are separate: a dead slot is reused only after the walk has dropped it from
 * its list.
 */
#include "platform/tween/tween_service.h"

#include "platform/tween/tween_impl.h"

namespace th {

float easeValue(Ease e, float t) {
    return ease(e, t);
}

// Kept out of line so that make does not carry the string building. A duration of 0 completes a
// finite tween on its first step after the delay.
[[gnu::noinline, gnu::cold]] float TweenService::Impl::badDuration(uint8_t kind,
                                                                   float duration) const {
    warn(std::string(kindName(kind)) + ": duration " + number(duration) +
         " is not a number of seconds >= 0; using 0");
    return 0.0f;
}

Tween TweenService::Impl::makeAxis(uint8_t kind, ObjectRef target, float to, float duration) {
    Tween t = make(kind, target, duration);
    rec(t.index_).b.x = to;
    return t;
}

// Takes a slot, resets it and queues it for the next update. The caller fills in the end values
// afterwards, which is in time because begin does not run before that.
Tween TweenService::Impl::make(uint8_t kind, ObjectRef target, float duration) {
    uint32_t i;
    if (!free.empty()) {
        i = free.back();
        free.pop_back();
    } else {
        // A new chunk is needed whenever used is a multiple of kChunkSize; the mask works only for
        // a power of two. Older chunks stay where they are, so references to records survive
        // tweens made in callbacks.
        if ((used & (kChunkSize - 1)) == 0) chunks.push_back(std::make_unique<Chunk>());
        i = used++;
    }
    Record& r = rec(i);
    // The generation must outlive the reset, or a handle to the slot's former tween could match
    // the new one.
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

// Only float tweens and sequences may run without a target. An object whose destruction has been
// requested already counts as gone.
bool TweenService::Impl::targetAlive(const Record& r, Object*& o) const {
    o = nullptr;
    if (r.targetIndex == 0) return r.kind == kFloat || r.kind == kSeq;
    o = scene.object(r.targetIndex, r.targetGeneration);
    return o && !o->destroyRequested();
}

// Marks the record dead and cuts off its handles, but leaves its data readable for a last apply
// and the completion callback. It must run once per tween, since it also lowers liveCount.
void TweenService::Impl::end(Record& r) {
    ++r.generation;
    r.flags |= kDead;
    --liveCount;
}

void TweenService::Impl::endWithMembers(uint32_t i, Record& r) {
    end(r);
    if (r.kind != kSeq) return;
    // Members that ended earlier, for example because their target went away, are skipped so they
    // are not counted twice.
    for (const Item& it : extra(i).items)
        if (it.op == kAppend || it.op == kJoin)
            if (Record& m = rec(it.index); !(m.flags & kDead)) end(m);
}

// Hands a dead slot back for reuse and drops its functions with whatever they captured. No list
// may still hold the index, or the walk would meet the slot's next tween through it.
void TweenService::Impl::release(uint32_t i) {
    Record& r = rec(i);
    if (r.kind == kSeq) releaseMembers(i);
    if (r.flags & kHasComplete) onComplete(i) = nullptr;
    if (r.kind == kFloat) onValue(i) = nullptr;
    r.flags = kDead;
    free.push_back(i);
}

[[gnu::noinline]] void TweenService::Impl::releaseMembers(uint32_t i) {
    Extra& e = extra(i);
    for (const Item& it : e.items) {
        if (it.op != kAppend && it.op != kJoin) continue;
        Record& m = rec(it.index);
        // A member may still be in a list if it was added after that list last dropped its
        // entries. Losing kMember makes it an ordinary dead tween there; releasing it here as well
        // would put the slot in free twice.
        if (m.flags & kListed)
            m.flags &= ~kMember;  // released when its list drops it
        else
            release(it.index);
    }
    e.items.clear();
}

// Calls the function in place, without the copy sweep makes: complete and finishSequence have
// ended the tween by now, so its handle can no longer replace the function. While Busy is held, a
// nested update returns at once and clear postpones releasing.
void TweenService::Impl::runComplete(uint32_t i, const Record& r) {
    if (!(r.flags & kHasComplete)) return;
    Busy b(busy);
    onComplete(i)();
}

// Captures the start state when the tween first runs, not when it was made, and turns relative
// ends into absolute ones. It must run once only, as a second run would add the start again.
void TweenService::Impl::begin(uint32_t i, Record& r, Object* o) {
    r.flags |= kStarted;
    const bool rel = r.flags & kRelative;
    switch (r.kind) {
        case kFloat:
            // From 2 with a relative 3, the end becomes 5.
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
            // Indexes the vector by kind, so kMoveX, kMoveY and kMoveZ must stay consecutive.
            r.a.x = o->position()[r.kind - kMoveX];
            if (rel) r.b.x += r.a.x;
            break;
        case kRotate: {
            // Kept as start * (axis, angle)^v: one sine and cosine per update, not a slerp.
            const Quat start = o->rotation();
            const Quat end = rel ? glm::normalize(toQuat(r.b) * start) : toQuat(r.b);
            Quat d = glm::conjugate(start) * end;
            // A quaternion and its negative are the same rotation; the one with positive w has the
            // smaller angle.
            if (d.w < 0.0f) d = -d;  // the shortest way
            const Vec3 v(d.x, d.y, d.z);
            const float len = glm::length(v);
            r.a = fromQuat(start);
            // The angle is half the turn, as quaternions store it: 90 degrees gives about 0.785.
            // For almost equal rotations the axis cannot be normalised, so any axis with angle 0
            // serves.
            r.b = len > 1e-7f ? Vec4(v / len, std::atan2(len, d.w)) : Vec4(1.0f, 0.0f, 0.0f, 0.0f);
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
            // Keeps w, where punchScale has put the vibrato.
            r.a = Vec4(o->localScale(), r.a.w);
            break;
        case kPath: {
            std::vector<Vec4>& pts = extra(i).path;
            const Vec3 start = o->position();
            // Replaces the placeholder that path put first. Each w then holds the distance from
            // the start: from the origin through (3,0,0) to (3,4,0) gives 0, 3 and 7.
            pts[0] = Vec4(start, 0.0f);
            float distance = 0.0f;
            for (size_t k = 1; k < pts.size(); ++k) {
                Vec3 p(pts[k]);
                // Offsets are all from the start, not from the previous waypoint.
                if (rel) p += start;
                distance += glm::length(p - Vec3(pts[k - 1]));
                pts[k] = Vec4(p, distance);
            }
            if (r.flags & kOrient) {
                std::vector<Quat>& facing = extra(i).facing;
                facing.clear();
                // One rotation per segment, so facing[k - 1] belongs to the segment that ends at
                // point k.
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

// Places the object at fraction v of the path's length, so speed does not depend on how the
// waypoints are spaced.
void TweenService::Impl::applyPath(uint32_t i, const Record& r, Object* o, int loop, float v,
                                   bool backward) {
    const std::vector<Vec4>& pts = extra(i).path;
    Vec3 offset(0.0f);
    // Each incremental loop continues where the last one ended, shifted by the vector from first
    // to last point.
    if (r.loopType == LoopType::Incremental && loop > 0)
        offset = (Vec3(pts.back()) - Vec3(pts.front())) * static_cast<float>(loop);
    const float total = pts.back().w;
    // Without any length there is no segment to divide by, as with an empty waypoint list or
    // points that coincide with the start.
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
    // This segment has a length above 0, since total is above 0 and the second loop steps back
    // over empty ones. With distances 0, 3, 7 and v 0.5, d is 3.5, k is 2 and the fraction is 0.5
    // / 4 = 0.125.
    const Vec4 p0 = pts[k - 1], p1 = pts[k];
    const float len = p1.w - p0.w;
    const Vec3 pos = v >= 1.0f ? Vec3(pts.back()) : lerp(Vec3(p0), Vec3(p1), (d - p0.w) / len);
    o->setPosition(pos + offset);
    if (r.flags & kOrient)
        o->setRotation(backward ? lookRotation(Vec3(p0) - Vec3(p1), kWorldUp)
                                : extra(i).facing[k - 1]);
}

// Ends the tween first, then sets the final value and reports it, so the callback sees the object
// in its end state and an inactive handle. An endless tween finishes on its current loop.
void TweenService::Impl::complete(uint32_t i, Record& r, Object* o) {
    const int last = r.loops > 0 ? r.loops - 1 : r.loop;
    end(r);
    apply(i, r, o, last, 1.0f);
    runComplete(i, r);
}

void TweenService::Impl::addLoops(Record& r, double n) {
    // Endless loops keep just their parity, which is all a yoyo needs: loop 1 plus 3 gives 0.
    // Incremental ones need the full count for their offset, so that is capped instead.
    if (r.loops < 0 && r.loopType != LoopType::Incremental)
        r.loop = (r.loop + static_cast<int32_t>(std::fmod(n, 2.0))) & 1;
    else
        r.loop =
            static_cast<int32_t>(std::min<double>(r.loop + n, std::numeric_limits<int32_t>::max()));
}

// Moves one plain tween on by dt. While time is negative the delay is running; whatever dt exceeds
// it by already counts towards the first loop.
void TweenService::Impl::advance(uint32_t i, Record& r, Object* o, float dt) {
    float t = r.time + dt;
    if (!(r.flags & kStarted)) {
        if (t < 0.0f) {
            r.time = t;
            return;
        }
        begin(i, r, o);
    }
    // Handled apart because the code below divides by the duration. An endless tween without
    // duration advances one loop per update and stays at its end value.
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

// Completing needs a live target; without one the tween just ends, and its completion callback is
// not run.
void TweenService::Impl::kill(uint32_t i, Record& r, bool completing) {
    Object* o;
    if (!completing || !targetAlive(r, o)) return endWithMembers(i, r);
    if (r.kind == kSeq) return completeSequence(i, r);
    // A tween killed during its delay has no start values yet, and a relative end is still only an
    // offset.
    if (!(r.flags & kStarted)) begin(i, r, o);
    complete(i, r, o);
}

void TweenService::Impl::step(uint32_t i, Record& r, float dt) {
    Object* o;
    // Tested before the pause, so a paused tween still ends when its object goes.
    if (!targetAlive(r, o)) return endWithMembers(i, r);
    if (r.flags & kPaused) return;
    if (r.kind == kSeq) return advanceSequence(i, r, dt);
    advance(i, r, o, dt);
}

void TweenService::Impl::update(float dt) {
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
            // Checked after the step, which may have ended the tween or put it in a sequence. One
            // that dies after being kept leaves at the next update.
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

// Takes an entry off the lists. A member is not queued for release, because its sequence releases
// it together with the other members.
void TweenService::Impl::drop(uint32_t i, Record& r) {
    r.flags &= ~kListed;
    if (!(r.flags & kMember)) dropped.push_back(i);
}

void TweenService::Impl::releaseDropped() {
    for (const uint32_t i : dropped) release(i);
    dropped.clear();
}

// Ends every tween without completion callbacks. It walks the slots rather than the lists, since
// members of a running sequence are in no list; free slots are marked dead and get skipped.
void TweenService::Impl::clear() {
    for (uint32_t i = 0; i < used; ++i)
        if (Record& r = rec(i); !(r.flags & kDead)) end(r);
    if (busy > 0) return;  // released by the next update
    for (std::vector<uint32_t>* list : {&running, &fresh, &incoming}) {
        // All lists are emptied before anything is released, so that releaseMembers finds no
        // member still listed.
        for (uint32_t i : *list) drop(i, rec(i));
        list->clear();
    }
    releaseDropped();
}

// ---- handle

bool Tween::isActive() const {
    return TweenService::Impl::record(*this) != nullptr;
}

// A tween waiting out its delay counts as playing.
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
        // Only -1 means endless; 0 and other negative counts become 1.
        r->loops = count == -1 ? -1 : std::max(count, 1);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    if (Record* r = TweenService::Impl::record(*this)) {
        // begin has already used the flag to compute the end value, so a later change could not
        // take effect.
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
            // The delay is stored as negative time: 0.5 becomes -0.5, and the tween starts once
            // the updates have brought it to 0. After the start the same field holds progress,
            // hence the refusal above.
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
        // The flag is set first because the swap leaves the previous function in fn, which is
        // destroyed on return.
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

// Has no effect on a sequence's member, since seekMember ignores the flag; pause the sequence
// itself.
void Tween::pause() {
    if (Record* r = TweenService::Impl::record(*this)) r->flags |= kPaused;
}

void Tween::play() {
    if (Record* r = TweenService::Impl::record(*this)) r->flags &= ~kPaused;
}

// ---- service

TweenService::TweenService(Scene& scene, Log& log)
    : impl_(std::make_unique<Impl>(*this, scene, log)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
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
    // begin conjugates and multiplies this as a unit quaternion, so any other length would distort
    // the turn.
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
    // Written as a negated range so that NaN, which fails both comparisons, is caught too; clamp
    // could not repair it, so it becomes 1.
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
    // The first point is a placeholder for the object's position, which begin fills in.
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
    // An empty function would throw when called, so a function that does nothing takes its place.
    impl_->onValue(t.index_) = onUpdate ? std::move(onUpdate) : [](float) {};
    return t;
}

Sequence TweenService::sequence() {
    // The duration stays 0 until layout works it out at the start.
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
    // 0 is the id that make gives to tweens without one, so it must not match them all.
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

// Paused and delayed tweens count as well, since the visitor does nothing and only the number of
// matches matters.
bool TweenService::isTweening(ObjectRef target) const {
    return impl_->forEachWithTarget(target, [](uint32_t, Record&) {}) > 0;
}

// Includes members of sequences, each counted in addition to the sequence itself.
size_t TweenService::activeCount() const {
    return impl_->liveCount;
}

void TweenService::clear() {
    impl_->clear();
}

}  // namespace th
