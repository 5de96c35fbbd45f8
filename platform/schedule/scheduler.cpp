/*
 * Runs named component operations after a delay and drives coroutine routines, both against the
 * game time in time_. invoke and start only queue work, apart from a routine's first stretch,
 * which runs inside start; update, meant to run once a frame, then fires due calls before it
 * resumes routines. The scheduler owns each coroutine handle it keeps, and a null handle marks an
 * entry that a later sweep erases.
 */
#include "platform/schedule/scheduler.h"

#include <algorithm>

#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/scene/scene.h"

namespace th {

Scheduler::~Scheduler() {
    for (Running& r : routines_) r.handle.destroy();
}

void Scheduler::clear() {
    for (Running& r : routines_) r.handle.destroy();
    routines_.clear();
    calls_.clear();
    // Restarting the count cannot upset tie-breaking, because no older call is left to compare
    // with.
    nextOrder_ = 0;
}

void Scheduler::invoke(Component& owner, std::string_view operation, float seconds) {
    if (!owner.type().findOperation(operation)) {
        log_("no operation \"" + std::string(operation) + "\" on component " + owner.type().name +
             " of object " + owner.object().path());
        return;
    }
    calls_.push_back({owner.ref(), std::string(operation), time_.time + seconds, nextOrder_++});
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view operation) {
    const ComponentRef me(&owner);
    std::erase_if(calls_, [&](const Call& c) {
        return c.owner == me && (operation.empty() || c.operation == operation);
    });
}

bool Scheduler::isInvoking(const Component& owner, std::string_view operation) const {
    const ComponentRef me(&owner);
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.owner == me && (operation.empty() || c.operation == operation);
    });
}

void Scheduler::start(Component& owner, Routine routine) {
    // release() hands the coroutine frame to the scheduler, so from here on it must be destroyed
    // by hand. The frame number stops update from resuming a NextFrame routine in the frame that
    // started it.
    Running r{owner.ref(), routine.release(), time_.frameCount};
    // Must be set before resume, since Wait adds its seconds to this value: started at 2.0,
    // Wait{0.5f} gives wakeAt 2.5.
    r.handle.promise().now = time_.time;
    r.handle.resume();
    if (r.handle.done())
        r.handle.destroy();
    else
        routines_.push_back(r);
}

void Scheduler::stopAll(const Component& owner) {
    const ComponentRef me(&owner);
    for (Running& r : routines_)
        if (r.owner == me && r.handle) {
            r.handle.destroy();
            r.handle = nullptr;
        }
    std::erase_if(routines_, [](const Running& r) { return !r.handle; });
}

void Scheduler::update() {
    const double now = time_.time;
    // Due calls run in due-time order, ties in the order they were made. Calls made while these
    // run wait for the next update.
    std::vector<Call> due;
    for (auto it = calls_.begin(); it != calls_.end();) {
        if (it->dueAt <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
    // std::sort is not stable, so the order number is what keeps ties in sequence.
    std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.order < b.order;
    });
    for (const Call& c : due)
        if (Component* owner = c.owner.get(); owner && !owner->destroyRequested())
            owner->call(c.operation);

    // Routines started during this loop land beyond n and have already run to their first wait.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Running& r = routines_[i];
        Component* owner = r.owner.get();
        // Tested before the wake time, so a dead owner's routine is freed here even if its wait
        // has long to go.
        if (!owner || owner->destroyRequested()) {
            r.handle.destroy();
            r.handle = nullptr;
            continue;
        }
        // A routine started this frame already ran up to its first wait.
        if (r.startedFrame == time_.frameCount) continue;
        if (r.handle.promise().wakeAt <= now + 1e-9) {
            // Resuming may start another routine and reallocate routines_, leaving r dangling;
            // hence the copied handle and the fresh lookup by index below.
            auto h = r.handle;
            h.promise().now = now;
            h.resume();
            if (h.done()) {
                h.destroy();
                routines_[i].handle = nullptr;
            }
        }
    }
    std::erase_if(routines_, [](const Running& r) { return !r.handle; });
}

}  // namespace th
