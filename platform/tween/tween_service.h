// Tweens: values that move from a start to an end over a duration, on an object's transform or
// through a callback, updated once per frame by the world (phase 6, see world.h).
//
//   world().tweens().scale(objectRef(), to, 0.2f).setEase(Ease::Linear).onComplete([this] { ... });
//
// Rules every kind follows:
// - the start value is read when the tween first updates after its delay, not when it is created;
//   a tween created during update() (in a callback) first updates at the next update();
// - the default ease is OutQuad; a duration of 0 completes at the next update (end value written,
//   onComplete run);
// - a tween whose target (or owner) is destroyed, or has a destroy request, ends silently: no
//   callback; kill() without completing runs no callback either;
// - several tweens may drive one property of one object at once; they write in creation order, so
//   the last one created wins that frame;
// - callbacks may start and kill tweens, the running one included.
// A Tween handle is a small value that goes stale (isActive() false, every call a no-op) once its
// tween has ended; it may be used for as long as the service lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene.h"

namespace th {

class Log;

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InSine,
    OutSine,
    InOutSine,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
};

// Eased progress for t in [0, 1]: exactly 0 at t <= 0 and 1 at t >= 1; the Back eases overshoot
// in between.
float easeValue(Ease ease, float t);

enum class LoopType : uint8_t {
    Restart,      // every loop starts again from the start value
    Yoyo,         // every other loop runs backwards
    Incremental,  // every loop goes on from where the last ended
};

enum class PathOrient : uint8_t {
    None,
    Full3D,  // forward (+z) along the direction of motion, up = world up
};

class TweenService;

class Tween {
  public:
    Tween() = default;

    bool isActive() const;  // running or paused; false once it has ended
    Tween& setEase(Ease ease);
    // count: loops in all, -1 for ever. Other counts below 1 mean once.
    Tween& setLoops(int count, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value (rotate: an extra world rotation applied
    // after the start; path: waypoints are offsets from the start position). Only before the first
    // update.
    Tween& setRelative(bool relative = true);
    Tween& setDelay(float seconds);
    Tween& onComplete(std::function<void()> fn);
    Tween& setId(int id);  // for TweenService::killById; 0 is no id
    // The object the tween moves (transform kinds) or is owned by (float tweens, sequences): the
    // by-target calls of the service find it through this, and it ends silently when it goes.
    Tween& setTarget(ObjectRef target);
    ObjectRef target() const;

    // complete: jump to the end state (of the last loop; endless loops: of the current one) and run
    // onComplete.
    void kill(bool complete = false);
    void pause();
    void play();
    bool isPlaying() const;  // active and not paused

    friend bool operator==(const Tween& a, const Tween& b) = default;

  protected:
    friend class TweenService;
    Tween(TweenService* service, uint32_t index, uint32_t generation)
        : service_(service), index_(index), generation_(generation) {}
    TweenService* service_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Items play one after another; join() runs a tween together with the previous item, from the
// same time. A sequence starts at the next update() after it was made: build it before then (later
// additions are refused), from tweens that have not updated yet. The sequence drives its members
// and reads their options when it starts; a member's pause() does not apply, an endless member
// loops once, and its onComplete runs at each pass. setEase does not apply to a sequence, and
// LoopType::Incremental counts as Restart.
class Sequence : public Tween {
  public:
    Sequence() = default;
    Sequence& append(Tween tween);
    Sequence& join(Tween tween);
    Sequence& appendInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);

  private:
    friend class TweenService;
    Sequence(TweenService* service, uint32_t index, uint32_t generation)
        : Tween(service, index, generation) {}
};

class TweenService {
  public:
    TweenService(Scene& scene, Log& log);
    ~TweenService();
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    Tween move(ObjectRef target, Vec3 to, float duration);  // world position
    // One world axis only; the other axes are left to whoever else moves them.
    Tween moveX(ObjectRef target, float to, float duration);
    Tween moveY(ObjectRef target, float to, float duration);
    Tween moveZ(ObjectRef target, float to, float duration);
    Tween rotate(ObjectRef target, Quat to, float duration);  // world rotation, shortest way
    // Local Euler degrees interpolated as a straight line: 360 is a whole turn, never shortened.
    Tween localRotate(ObjectRef target, Vec3 toDegrees, float duration);
    Tween scale(ObjectRef target, Vec3 to, float duration);  // local scale
    // Swings around the start scale by up to `punch`, `vibrato` times over the duration, with
    // decaying amplitude; `elasticity` (0..1) is how far it swings back below the start. Ends
    // exactly at the start scale.
    Tween punchScale(ObjectRef target, Vec3 punch, float duration, int vibrato = 10,
                     float elasticity = 1.0f);
    // Straight segments from the current world position through the waypoints at constant speed.
    Tween path(ObjectRef target, const std::vector<Vec3>& waypoints, float duration,
               PathOrient orient = PathOrient::None);
    // Reports each value; with an owner, ends silently when the owner is destroyed.
    Tween floatTo(float from, float to, float duration, std::function<void(float)> onUpdate,
                  ObjectRef owner = nullptr);
    Sequence sequence();

    void update(float dt);

    // By target (see Tween::setTarget) or id, sequence members included; tweens that their
    // callbacks start are left alone. Each returns the number of tweens it touched.
    int kill(ObjectRef target, bool complete = false);
    int killById(int id, bool complete = false);
    int pause(ObjectRef target);
    int play(ObjectRef target);
    bool isTweening(ObjectRef target) const;  // a running or paused tween has this target
    // Tweens not yet ended; a sequence and each of its members count as one each.
    size_t activeCount() const;
    // Ends every tween silently.
    void clear();

  private:
    friend class Tween;
    friend class Sequence;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace th
