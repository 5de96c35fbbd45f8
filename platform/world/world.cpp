/*
 * Runs the game one frame at a time in a fixed order: app events and UI layout, physics steps,
 * pointer handlers, component updates, scheduled calls, tweens, then end-of-frame work and the
 * settings store. The frame's clamped dt drives the step count, the clock and the tweens alike. A
 * press captures one object in pointerTarget_, which then gets the drags and the release, until
 * the release or a cancel clears it.
 */
#include "platform/world/world.h"

#include <utility>

#include "platform/ui/ui.h"

namespace th {

World::World(WorldOptions options)
    : options_(options),
      random_(options.seed),
      screen_(static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight)),
      store_(std::make_unique<SettingsStore>(SettingsStore::inMemory())),
      haptics_(std::make_unique<RecordingHaptics>()),
      sounds_(std::make_unique<RecordingSounds>()),
      music_(std::make_unique<MusicPlayer>()),
      analytics_(std::make_unique<RecordingAnalytics>()),
      scheduler_(time_, log_),
      physics_(std::make_unique<Physics>(scene_, log_)),
      scene_(this, this),
      tweens_(std::make_unique<TweenService>(scene_, log_)),
      pool_(scene_, log_) {
    time_.fixedDeltaTime = options.fixedDeltaTime;
    stepper_.fixedDelta = options.fixedDeltaTime;
    stepper_.maxDelta = options.maxDeltaTime;
    registerPlatformTypes(types_);
}

World::~World() {
    // Tweens and routines may hold callbacks into components: drop them before the scene goes.
    // The tween service itself stays, for tween handles used in onDestroy.
    tweens_->clear();
    // Cleared here rather than by its destructor, so that onDestroy handlers still find the
    // world's other members alive.
    scene_.clear();
}

void World::setHaptics(std::unique_ptr<Haptics> haptics) {
    haptics->setEnabled(haptics_->enabled());
    haptics_ = std::move(haptics);
}

void World::setMusic(std::unique_ptr<MusicPlayer> music) {
    music->setEnabled(music_->enabled());
    music->play(music_->track());
    music_ = std::move(music);
}

void World::setSounds(std::unique_ptr<Sounds> sounds) {
    sounds->setEnabled(sounds_->enabled());
    sounds_ = std::move(sounds);
}

// An active camera on the tagged object wins, else the first active one in the scene; null when
// there is none.
Camera* World::mainCamera() {
    if (ObjectRef o = scene_.findWithTag("MainCamera"))
        if (Camera* c = o->get<Camera>(); c && c->isActiveAndEnabled()) return c;
    for (Component* c : scene_.componentsOfType(Camera::Type()))
        if (c->isActiveAndEnabled()) return static_cast<Camera*>(c);
    return nullptr;
}

void World::frame(float rawDt) {
    const float dt = stepper_.clamp(rawDt);
    time_.deltaTime = dt;
    ++time_.frameCount;

    // 1. input
    input_.beginFrame(time_.time + dt);
    for (const InputEvent& e : input_.appEvents()) {
        using K = InputEvent::Kind;
        if (e.kind == K::Resize && e.width > 0 && e.height > 0)
            screen_ = Vec2(static_cast<float>(e.width), static_cast<float>(e.height));
        if (e.kind != K::FocusLost && e.kind != K::FocusGained && e.kind != K::Background &&
            e.kind != K::Foreground)
            continue;
        scene_.forEachComponent([&](Component& c) {
            if (!c.inPlay()) return;
            if (e.kind == K::FocusLost || e.kind == K::FocusGained)
                c.onApplicationFocus(e.kind == K::FocusGained);
            else
                c.onApplicationPause(e.kind == K::Background);
        });
    }

    // Laid out after the resize events, so the pointer test below uses the new screen size.
    layoutUi(scene_, screen_);

    // 2. fixed steps
    const int steps = stepper_.advance(dt);
    // With 0.02 s steps, a 0.05 s frame runs two and leaves 0.01 s; the next such frame runs
    // three.
    for (int i = 0; i < steps; ++i) {
        time_.inFixedStep = true;
        time_.fixedTime += time_.fixedDeltaTime;
        scene_.startPending();
        scene_.forEachComponent([](Component& c) {
            if (c.started() && c.inPlay()) c.fixedStep();
        });
        physics_->step(time_.fixedDeltaTime);
        time_.inFixedStep = false;
    }
    // Advanced after the fixed steps, which therefore still see the previous frame's time;
    // beginFrame was already given the new one.
    time_.time += dt;

    // 3. pointer events
    dispatchPointer();

    // 4. frame updates
    scene_.startPending();
    scene_.forEachComponent([](Component& c) {
        if (c.started() && c.inPlay()) c.update();
    });

    // 5. delayed calls and routines
    scheduler_.update();

    // 6. tweens
    tweens_->update(dt);

    // 7. end of frame
    scene_.endOfFrame();
    store_->flush();
}

void World::run(float seconds, float dt) {
    // The margin keeps rounding in the summed time from adding an extra frame. dt must be
    // positive, or the time never reaches the end.
    const double end = time_.time + seconds - 1e-9;
    while (time_.time < end) frame(dt);
}

namespace {

void sendPointer(ObjectRef target, void (Component::*moment)()) {
    Object* o = target.get();
    if (!o) return;
    const auto comps = o->components();
    for (Component* c : comps)
        if (c->inPlay()) (c->*moment)();
}

}  // namespace

void World::cancelPointerCapture() {
    // Taken first: a release handler that opens a modal panel finds no capture left to cancel.
    const ObjectRef target = std::exchange(pointerTarget_, nullptr);
    if (!target) return;
    cancelling_ = true;
    sendPointer(target, &Component::onPointerUp);
    cancelling_ = false;
}

void World::dispatchPointer() {
    if (input_.pointerPressed()) {
        pointerTarget_ = nullptr;
        const Vec2 p = input_.pressPosition();
        // The UI gets the press first; the physics ray is cast only when nothing is hit there.
        if (blocker_) pointerTarget_ = blocker_->hitTest(p);
        if (!pointerTarget_) {
            if (Camera* cam = mainCamera())
                if (auto hit = physics_->raycast(cam->screenPointToRay(p, screen_)))
                    pointerTarget_ = hit->object;
        }
        sendPointer(pointerTarget_, &Component::onPointerDown);
    } else if (input_.pointerHeld()) {
        // After a cancel the target is null, so further drags go nowhere until the next press.
        sendPointer(pointerTarget_, &Component::onPointerDrag);
    }
    // Not an else: a frame that reports both a press and a release sends onPointerDown and then
    // onPointerUp. The capture is cleared before the release handlers run.
    if (input_.pointerReleased())
        sendPointer(std::exchange(pointerTarget_, nullptr), &Component::onPointerUp);
}

}  // namespace th
