// Background music: which loop the game wants and whether the player hears it. The game asks;
// a device (SdlAudio, WebAudio) hears the change through changed() and plays the loop. The base
// class keeps the wishes only, for headless runs and tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

namespace th {

enum class Music {
    None,
    Menu,   // calm: the main menu and its panels
    Level,  // a little livelier, while a level is on
};
inline constexpr size_t kMusicCount = static_cast<size_t>(Music::Level) + 1;

const char* musicName(Music music);

class MusicPlayer {
  public:
    virtual ~MusicPlayer() = default;

    void play(Music track) {
        if (track == track_) return;
        track_ = track;
        changed(audible());
    }
    void setEnabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        changed(audible());
    }
    Music track() const { return track_; }
    bool enabled() const { return enabled_; }
    // What the player hears: the track while enabled, else nothing.
    Music audible() const { return enabled_ ? track_ : Music::None; }

  protected:
    virtual void changed(Music) {}

  private:
    Music track_ = Music::None;
    bool enabled_ = true;
};

// Hands what is to be heard to a device's audio thread, which reads it at each buffer; the value
// outlives whichever of the two ends first.
class SharedMusic final : public MusicPlayer {
  public:
    using Wanted = std::shared_ptr<std::atomic<Music>>;
    explicit SharedMusic(Wanted wanted) : wanted_(std::move(wanted)) {}

  protected:
    void changed(Music heard) override { wanted_->store(heard, std::memory_order_relaxed); }

  private:
    Wanted wanted_;
};

}  // namespace th
