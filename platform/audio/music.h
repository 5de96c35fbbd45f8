// Background music: which loop the game wants and whether the player hears it. The game asks by
// the loop's id in the world's SoundCatalogue; a device (SdlAudio) hears the change through
// changed() and plays the loop. The base class keeps the wishes only, for headless runs and tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace th {

using MusicId = uint16_t;
inline constexpr MusicId kNoMusic = 0;  // silence
// How long a device crossfades from one loop to the next: a change of screen never cuts the music
// off mid-note.
inline constexpr int kMusicFadeMs = 800;

class MusicPlayer {
  public:
    virtual ~MusicPlayer() = default;

    void play(MusicId track) {
        if (track == track_) return;
        track_ = track;
        changed(audible());
    }
    void setEnabled(bool on) {
        if (on == enabled_) return;
        enabled_ = on;
        changed(audible());
    }
    MusicId track() const { return track_; }
    bool enabled() const { return enabled_; }
    // What the player hears: the track while enabled, else nothing.
    MusicId audible() const { return enabled_ ? track_ : kNoMusic; }

  protected:
    virtual void changed(MusicId) {}

  private:
    MusicId track_ = kNoMusic;
    bool enabled_ = true;
};

// Hands what is to be heard to a device's audio thread, which reads it at each buffer; the value
// outlives whichever of the two ends first.
class SharedMusic final : public MusicPlayer {
  public:
    using Wanted = std::shared_ptr<std::atomic<MusicId>>;
    explicit SharedMusic(Wanted wanted) : wanted_(std::move(wanted)) {}

  protected:
    void changed(MusicId heard) override { wanted_->store(heard, std::memory_order_relaxed); }

  private:
    Wanted wanted_;
};

}  // namespace th
