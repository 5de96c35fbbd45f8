// Delayed calls of named operations and timed routines (C++20 coroutines), both owned by a
// component: when the owner is destroyed, its pending calls are dropped and its routines end
// silently at their next wake-up.
//
//   Routine Flight::fly() {
//       for (int i = 0; i < 5; ++i) {
//           spawnOne();
//           co_await Wait{0.1f};   // seconds of game time
//       }
//       co_await NextFrame{};
//   }
//   world.scheduler().start(*this, fly());
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/scene/handles.h"

namespace th {

class Component;
class Log;
struct Time;

class Routine {
  public:
    struct promise_type {
        double now = 0.0;
        double wakeAt = 0.0;
        Routine get_return_object() {
            return Routine(coroutine_handle<promise_type>::from_promise(*this));
        }
        suspend_always initial_suspend() noexcept { return {}; }
        suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    coroutine_handle<promise_type> release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

  private:
    explicit Routine(coroutine_handle<promise_type> h) : handle_(h) {}
    coroutine_handle<promise_type> handle_;
};

// Resumes the routine at the first scheduler update at least `seconds` later.
struct Wait {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().wakeAt = h.promise().now + seconds;
    }
    void await_resume() const noexcept {}
};

// Resumes the routine at the next frame's scheduler update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine_handle<Routine::promise_type> h) const noexcept {
        h.promise().wakeAt = h.promise().now;
    }
    void await_resume() const noexcept {}
};

class Scheduler {
  public:
    Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs owner's operation `operation` after `seconds`; an unknown name is logged now.
    void invoke(Component& owner, std::string_view operation, float seconds);
    void cancelInvoke(const Component& owner, std::string_view operation = {});
    bool isInvoking(const Component& owner, std::string_view operation = {}) const;

    // Runs the routine at once up to its first wait.
    void start(Component& owner, Routine routine);
    void stopAll(const Component& owner);
    size_t routineCount() const { return routines_.size(); }
    // Drops every delayed call and routine, as a new scheduler would have none.
    void clear();
    size_t invokeCount() const { return calls_.size(); }

    // Runs the calls that are due and resumes the routines whose wait is over.
    void update();

  private:
    struct Call {
        ComponentRef owner;
        std::string operation;
        double dueAt;
        uint64_t order;
    };
    struct Running {
        ComponentRef owner;
        coroutine_handle<Routine::promise_type> handle;
        uint64_t startedFrame;
    };

    const Time& time_;
    Log& log_;
    std::vector<Call> calls_;
    std::vector<Running> routines_;
    uint64_t nextOrder_ = 0;
};

}  // namespace th
