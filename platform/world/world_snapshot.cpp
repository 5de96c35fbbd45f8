#include "platform/world/world_snapshot.h"

#include <memory>

namespace th {

std::optional<WorldSnapshot> WorldSnapshot::take(World& world) {
    std::optional<SceneSnapshot> scene = SceneSnapshot::take(world.scene_);
    if (!scene) return std::nullopt;
    return WorldSnapshot(world, std::move(*scene));
}

WorldSnapshot::WorldSnapshot(World& world, SceneSnapshot scene)
    : world_(&world),
      scene_(std::move(scene)),
      pools_(world.pool_),
      store_(world.store_->all()),
      log_(world.log_),
      time_(world.time_),
      stepper_(world.stepper_),
      random_(world.random_),
      input_(world.input_),
      debugLines_(world.debugLines_),
      frameRate_(world.frameRate_),
      screen_(world.screen_),
      gravity_(world.physics_->gravity),
      queriesHitTriggers_(world.physics_->queriesHitTriggers),
      hapticsOn_(world.haptics_->enabled()),
      soundsOn_(world.sounds_->enabled()),
      musicOn_(world.music_->enabled()),
      track_(world.music_->track()) {
    if (const auto* fixed = dynamic_cast<const FixedCalendar*>(world.calendar_.get()))
        calendarDay_ = fixed->now();
}

void WorldSnapshot::restore(World& world) const {
    if (&world != world_) __builtin_trap();  // the scene's handles name the world taken
    // As the world's own teardown: tweens and routines may hold callbacks into components, so they
    // go before the scene; the objects in play then hear their onDisable and onDestroy with every
    // facility still there, and what those started goes too.
    world.tweens_->clear();
    world.scheduler_.clear();
    world.scene_.clear();
    world.tweens_->clear();
    world.scheduler_.clear();
    world.physics_->reset();
    world.physics_->gravity = gravity_;
    world.physics_->queriesHitTriggers = queriesHitTriggers_;
    world.pointerTarget_ = nullptr;
    world.cancelling_ = false;

    scene_.restore(world.scene_);
    world.pool_.restore(pools_);
    world.store_ = std::make_unique<SettingsStore>(SettingsStore::inMemory());
    if (!store_.empty()) world.store_->setInts(store_);
    world.time_ = time_;
    world.stepper_ = stepper_;
    world.random_ = random_;
    world.input_ = input_;
    world.debugLines_ = debugLines_;
    world.frameRate_ = frameRate_;
    world.screen_ = screen_;
    if (auto* fixed = dynamic_cast<FixedCalendar*>(world.calendar_.get()); fixed && calendarDay_)
        fixed->set(*calendarDay_);
    world.haptics_ = std::make_unique<RecordingHaptics>();
    world.haptics_->setEnabled(hapticsOn_);
    world.sounds_ = std::make_unique<RecordingSounds>();
    world.sounds_->setEnabled(soundsOn_);
    world.music_ = std::make_unique<MusicPlayer>();
    world.music_->setEnabled(musicOn_);
    world.music_->play(track_);
    world.analytics_ = std::make_unique<RecordingAnalytics>();
    world.log_ = log_;  // last: the handlers above may have logged
}

}  // namespace th
