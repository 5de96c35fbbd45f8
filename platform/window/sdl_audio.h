// The sound device: the game's effects and music loops, made once at the device's rate, mixed on
// SDL's audio thread. Without a device (no audio driver, or none opens) every call does nothing.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/music.h"
#include "platform/audio/music_deck.h"
#include "platform/audio/sound.h"

namespace th {

class SdlAudio final : public Sounds {
  public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const { return device_ != 0; }
    int sampleRate() const { return rate_; }
    // What the game tells to choose the music heard from this device; it may outlive the device.
    std::unique_ptr<MusicPlayer> music() const { return std::make_unique<SharedMusic>(wanted_); }

  protected:
    // Holds the audio thread off only while a voice is added.
    void emit(Sound sound) override;

  private:
    static void callback(void* self, Uint8* stream, int bytes);

    bool started_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    std::array<std::vector<float>, kSoundCount> clips_;
    std::array<std::vector<float>, kMusicCount> loops_;
    Mixer mixer_;
    MusicDeck deck_;
    SharedMusic::Wanted wanted_ = std::make_shared<std::atomic<Music>>(Music::None);
};

}  // namespace th
