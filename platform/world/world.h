// The world: one scene and every platform facility its components use, and the frame loop.
//
// One frame, in this order (World::frame):
//   1. input: the source's events are applied (pointer held / pressed / released, keys); focus and
//      background events go to every component (onApplicationFocus / onApplicationPause); then
//      the UI is laid out for the screen size (layoutUi, ui.h);
//   2. fixed steps: the clamped frame delta feeds the accumulator; for each due step: pending
//      start()s, fixedStep() of every component, then the physics step with its trigger events;
//   3. pointer events: a press goes to the UI element under the pointer, else to the object whose
//      collider the pointer's ray hits first (onPointerDown); while held, onPointerDrag every
//      frame; the release goes to the same object (onPointerUp), wherever the pointer is;
//      a press cancelled before its release (cancelPointerCapture) reaches nothing more;
//   4. frame updates: pending start()s, then update() of every component;
//   5. delayed calls and routines (Scheduler::update);
//   6. tween update;
//   7. end of frame: requested destructions take effect; store writes that could not be committed
//      are retried.
// Within each phase components run in execution order (TypeInfo::executionOrder, then creation).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/music.h"
#include "platform/audio/sound.h"
#include "platform/audio/sound_catalogue.h"
#include "platform/camera/camera.h"
#include "platform/core/calendar.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/pool/object_pool.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_host.h"
#include "platform/schedule/scheduler.h"
#include "platform/sinks/analytics.h"
#include "platform/sinks/debug_lines.h"
#include "platform/sinks/haptics.h"
#include "platform/store/settings_store.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui.h"
#include "platform/visual/mesh_catalogue.h"
#include "platform/world/time.h"

namespace th {

struct WorldOptions {
    uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;
    // The longest frame; all of it is simulated (time.h), so it bounds the fixed steps per frame.
    float maxDeltaTime = 1.0f / 3.0f;
    int screenWidth = 720;
    int screenHeight = 1280;
};

// Frame-rate settings; the window applies them, headless runs just record them.
struct FrameRate {
    int targetFrameRate = -1;  // -1: the platform's default
    int vSyncCount = 1;
    int refreshRate = 0;  // of the display's current mode; 0 when unknown
};

// The UI layer answers which widget, if any, takes a pointer press at a screen point.
class PointerBlocker {
  public:
    virtual ~PointerBlocker() = default;
    virtual ObjectRef hitTest(Vec2 screen) const = 0;
};

class World final : public SceneHost {
  public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Runs one frame of `dt` seconds (clamped to maxDeltaTime).
    void frame(float dt);
    // Runs frames of `dt` until `seconds` of game time have passed.
    void run(float seconds, float dt = 1.0f / 60.0f);

    Scene& scene() { return scene_; }
    const Time& time() const override { return time_; }
    Random& random() override { return random_; }
    Log& log() override { return log_; }
    TweenService& tweens() { return *tweens_; }
    Scheduler& scheduler() { return scheduler_; }
    Physics& physics() { return *physics_; }
    Input& input() override { return input_; }
    ObjectPool& pools() { return pool_; }
    DebugLines& debugLines() { return debugLines_; }
    FrameRate& frameRate() { return frameRate_; }
    TypeRegistry& types() { return types_; }
    // What MeshRenderers can name: the platform's shapes and what the game adds.
    MeshCatalogue& meshes() { return meshes_; }
    const MeshCatalogue& meshes() const { return meshes_; }
    // What the sound sinks' ids name: the platform's press and what the game adds. A device made
    // for this world makes its clips from it.
    SoundCatalogue& soundCatalogue() { return soundCatalogue_; }
    const SoundCatalogue& soundCatalogue() const { return soundCatalogue_; }
    // The names of one of the world's lists ("meshes"), which scene fields are checked against;
    // null for a list it does not keep. Valid until the next call.
    const std::vector<std::string>* names(std::string_view list);
    FixedStepper& stepper() { return stepper_; }

    SettingsStore& store() { return *store_; }
    Haptics& haptics() { return *haptics_; }
    Sounds& sounds() override { return *sounds_; }
    MusicPlayer& music() { return *music_; }
    Analytics& analytics() { return *analytics_; }
    // A FixedCalendar until the app sets the machine's (tests and replays keep their own day).
    Calendar& calendar() { return *calendar_; }
    void setCalendar(std::unique_ptr<Calendar> calendar) { calendar_ = std::move(calendar); }
    uint64_t seed() const { return options_.seed; }
    void setStore(std::unique_ptr<SettingsStore> store) { store_ = std::move(store); }
    // A new haptics or sound sink keeps the player's on/off setting of the one it replaces.
    void setHaptics(std::unique_ptr<Haptics> haptics);
    void setSounds(std::unique_ptr<Sounds> sounds);
    // Keeps the track and the on/off setting of the player it replaces.
    void setMusic(std::unique_ptr<MusicPlayer> music);
    void setAnalytics(std::unique_ptr<Analytics> analytics) { analytics_ = std::move(analytics); }
    // The UI layer that takes a press before the scene does; the world keeps it (a game world
    // keeps its UiHitTester). Null: presses go to the scene alone.
    void setPointerBlocker(std::unique_ptr<PointerBlocker> blocker) {
        ownedBlocker_ = std::move(blocker);
        blocker_ = ownedBlocker_.get();
    }
    // A blocker the caller keeps alive while it is set; replaces one the world kept.
    void setPointerBlocker(const PointerBlocker* blocker) {
        ownedBlocker_.reset();
        blocker_ = blocker;
    }
    const PointerBlocker* pointerBlocker() const { return blocker_; }

    Vec2 screenSize() const override { return screen_; }
    void setScreenSize(Vec2 size) { screen_ = size; }
    // The active camera on the object tagged "MainCamera", or the first active camera.
    Camera* mainCamera();
    // The object that took the press in progress (none between presses or once it is cancelled).
    ObjectRef pointerTarget() const { return pointerTarget_; }
    // Lets go of the press in progress as if the finger had left: the object that took it hears
    // its onPointerUp at once, with pointerCancelled() true (so a button does not click), and the
    // rest of that press, drags and release, reaches nothing. A modal panel opening calls it, so
    // that nothing stays held under the panel. Nothing happens between presses or while the
    // target hears its release.
    void cancelPointerCapture();
    bool pointerCancelled() const override { return cancelling_; }
    void invoke(Component& owner, std::string_view operation, float seconds) override {
        scheduler_.invoke(owner, operation, seconds);
    }

  private:
    friend class WorldSnapshot;
    void dispatchPointer();

    WorldOptions options_;
    Log log_;
    Time time_;
    FixedStepper stepper_;
    Random random_;
    TypeRegistry types_;
    MeshCatalogue meshes_;
    SoundCatalogue soundCatalogue_;
    std::vector<std::string> listed_;  // what names() last gave
    FrameRate frameRate_;
    Vec2 screen_;
    Input input_;
    DebugLines debugLines_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<Sounds> sounds_;
    std::unique_ptr<MusicPlayer> music_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Calendar> calendar_ = std::make_unique<FixedCalendar>();
    Scheduler scheduler_;
    // Declared before the scene: components reach these while the scene is torn down.
    std::unique_ptr<Physics> physics_;
    Scene scene_;
    std::unique_ptr<TweenService> tweens_;
    ObjectPool pool_;
    std::unique_ptr<PointerBlocker> ownedBlocker_;
    const PointerBlocker* blocker_ = nullptr;
    ObjectRef pointerTarget_;
    bool cancelling_ = false;
};

// The world's pointer blocker from its UI: which widget takes a press (uiHitTest, ui.h).
class UiHitTester : public PointerBlocker {
  public:
    explicit UiHitTester(World& world) : world_(world) {}
    ObjectRef hitTest(Vec2 screen) const override {
        return uiHitTest(world_.scene(), screen, world_.screenSize());
    }

  private:
    World& world_;
};

// Registers the platform's own component types (camera, physics, UI, ...).
void registerPlatformTypes(TypeRegistry& types);

}  // namespace th
