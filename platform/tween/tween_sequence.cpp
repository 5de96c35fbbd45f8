// Sequences: laying out their members on one timeline, stepping through it (loops, yoyo, members
// seeked in order), and the items added to a sequence before its first update.
#include "platform/tween/tween_impl.h"

namespace th {

// Time the member takes up in its sequence. Before the start a negative time holds the delay, so
// time -0.5, duration 2 and 3 loops give 0.5 + 6 = 6.5 seconds.
float TweenService::Impl::memberLength(const Record& m) const {
    const float delay = m.flags & kStarted ? 0.0f : std::max(0.0f, -m.time);
    return delay + m.duration * static_cast<float>(std::max(m.loops, 1));
}

// Gives each item its start and length, and the sequence its duration. begin calls it once, before
// the first sweep. Appending 2 s, joining 3 s and appending 1 s puts them at 0, 0 and 3, for a
// duration of 4.
void TweenService::Impl::layout(uint32_t i, Record& r) {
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
        // Intervals and callbacks move this too, so a join after an interval starts together with
        // the interval, not after it.
        previous = it.at;
        end = std::max(end, it.at + it.length);
    }
    r.duration = end;
}

// Puts one member in the state it has at position, counted from its slot's start with the delay
// included. It computes this from scratch and leaves m.time alone, so the delay can be subtracted
// again on every call.
void TweenService::Impl::seekMember(uint32_t i, float position, bool forward) {
    Record& m = rec(i);
    if (m.flags & kDead) return;
    Object* o;
    if (!targetAlive(m, o)) return endWithMembers(i, m);
    const float local = position - std::max(0.0f, -m.time);
    if (!(m.flags & kStarted)) {
        // A member is begun only when playback reaches it, because begin reads the object's
        // current state: a second move must start where the first one ended.
        if (local < 0.0f || (local <= 0.0f && !forward)) return;
        begin(i, m, o);
    }
    const int loops = std::max(m.loops, 1);
    // Exactly at 0, a member without duration that is played forward skips this and takes its end
    // state below.
    if (local < 0.0f || (local <= 0.0f && (!forward || m.duration > 0.0f)))
        return apply(i, m, o, 0, 0.0f);
    if (m.duration <= 0.0f || local >= m.duration * static_cast<float>(loops))
        return apply(i, m, o, loops - 1, 1.0f);
    // Capped at the last loop against rounding. With duration 2, 3 loops and local 5, loop is 2
    // and the fraction is (5 - 4) / 2 = 0.5.
    const int loop = static_cast<int>(std::min<double>(local / m.duration, loops - 1));
    apply(i, m, o, loop,
          std::min(1.0f, (local - static_cast<float>(loop) * m.duration) / m.duration));
}

// Moves the members from one position to another and fires what lies between. Backward it visits
// the items in reverse, so where members drive the same property the earlier one writes last.
// Returns false once the sequence has ended, after which the caller must not go on with it.
bool TweenService::Impl::sweep(uint32_t i, float from, float to, bool forward) {
    const uint32_t generation = rec(i).generation;
    const std::vector<Item>& items = extra(i).items;  // fixed once started
    const size_t n = items.size();
    for (size_t k = 0; k < n; ++k) {
        const Item& it = items[forward ? k : n - 1 - k];
        if (it.op == kInterval) continue;
        if (it.op == kCallback) {
            // One end of the range is open, so steps 0 to 0.5 and 0.5 to 1 fire a callback at 0.5
            // once, and turning back at the end does not fire one placed there again.
            const bool crossed =
                forward ? from < it.at && it.at <= to : to <= it.at && it.at < from;
            if (crossed && it.fn) {
                Busy b(busy);
                it.fn();
            }
        } else {
            const float s = it.at, e = it.at + it.length;
            // Overlap is enough, so a member jumped over whole by a large step is still seeked, to
            // a position that seekMember clamps to its end.
            if (forward ? (s <= to && e >= from) : (s <= from && e >= to))
                seekMember(it.index, to - s, forward);
            Record& m = rec(it.index);
            // A member completes only when its end is crossed forward; backward passes do not
            // report it.
            if (forward && from < e && e <= to && !(m.flags & kDead) && (m.flags & kHasComplete)) {
                const std::function<void()> fn = onComplete(it.index);  // it may replace itself
                Busy b(busy);
                fn();
            }
        }
        // Any callback may have killed the sequence, which raises its generation.
        if (rec(i).generation != generation) return false;
    }
    return true;
}

// Returns the started members to their first value, last item first. With moves 0 to 1 and 1 to 2
// on one object, the second puts it at 1 and the first then at 0; the other order would leave it
// at 1.
void TweenService::Impl::rewindMembers(uint32_t i) {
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

// Turns the time within a pass into a position on the timeline. Odd yoyo loops run backward: with
// duration 4, going from time 1 to 1.5 sweeps from 3 to 2.5.
bool TweenService::Impl::sweepPass(uint32_t i, Record& r, float time) {
    const bool forward = !(r.loopType == LoopType::Yoyo && (r.loop & 1));
    const float d = r.duration;
    float from;
    // The first forward pass starts at -1 because sweep needs from < at; starting at 0 would miss
    // a callback placed there.
    if (r.flags & kFresh)
        from = forward ? (r.loop == 0 || r.loopType != LoopType::Yoyo ? -1.0f : 0.0f) : d;
    else
        from = forward ? r.time : d - r.time;
    r.flags &= ~kFresh;
    r.time = time;
    return sweep(i, from, forward ? time : d - time, forward);
}

bool TweenService::Impl::nextPass(uint32_t i, Record& r) {
    addLoops(r, 1);
    r.time = 0.0f;
    r.flags |= kFresh;
    // The backward pass undoes the members itself, so nothing is rewound.
    if (r.loopType == LoopType::Yoyo) return true;
    const uint32_t generation = r.generation;
    rewindMembers(i);
    return r.generation == generation;
}

// Ends the sequence before its callback runs, so the callback finds the handle inactive and cannot
// end it a second time.
void TweenService::Impl::finishSequence(uint32_t i, Record& r) {
    endWithMembers(i, r);
    runComplete(i, r);
}

void TweenService::Impl::advanceSequence(uint32_t i, Record& r, float dt) {
    if (!(r.flags & kStarted)) {
        const float t = r.time + dt;
        if (t < 0.0f) {
            r.time = t;
            return;
        }
        begin(i, r, nullptr);
        r.flags |= kFresh;
        r.time = 0.0f;
        // What is left after the delay goes into the first pass: time -0.5 and dt 0.7 start it 0.2
        // s in.
        dt = t;
    }
    // A pass per loop crossed, but an empty sequence loops at most once per update.
    for (int guard = 0; guard < 1000; ++guard) {
        // Stops at the end of the pass and carries the rest over. With duration 1, time 0.8 and dt
        // 0.5, this pass runs to 1 and the next one to 0.3.
        const float t = std::min(r.time + dt, r.duration);
        dt -= t - r.time;
        if (!sweepPass(i, r, t)) return;
        if (t < r.duration) return;
        if (r.loops >= 0 && r.loop + 1 >= r.loops) return finishSequence(i, r);
        if (!nextPass(i, r) || r.duration <= 0.0f || dt <= 0.0f) return;
    }
}

// Plays the rest of the current pass, then the last one if loops remain; callbacks of the passes
// between do not fire. A sequence that loops for ever just finishes its current pass.
void TweenService::Impl::completeSequence(uint32_t i, Record& r) {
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
        // Set after nextPass, which adds only one. The index also picks the direction: a yoyo of 4
        // loops ends on loop 3, backward, at the start values.
        r.loop = r.loops - 1;
        if (!sweepPass(i, r, r.duration)) return;
    }
    if (r.generation == generation) finishSequence(i, r);
}

// Checks and stores one item. Positions are not worked out here but in layout, so a member's
// delay, duration and loops may still change until the sequence starts.
void TweenService::Impl::addItem(uint32_t seq, uint8_t op, const Tween& t, float seconds,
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
        // From here on the sequence owns the tween: update stops stepping it and drops it from its
        // list, and the flag keeps it from being added again.
        m->flags |= kMember;
        it.index = t.index_;
    } else if (op == kInterval && !finiteNonNegative(seconds)) {
        warn("sequence: interval " + number(seconds) + " is not a number of seconds >= 0; using 0");
        seconds = 0.0f;
    }
    it.seconds = seconds;
    it.fn = std::move(fn);
    extra(seq).items.push_back(std::move(it));
}

// On an ended sequence this does nothing but still returns itself, so a chain of calls needs no
// check.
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

}  // namespace th
