// The sound device: the game's effects, made once at the device's rate, mixed on SDL's audio
// thread. Without a device (no audio driver, or none opens) every call does nothing.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "platform/audio/mixer.h"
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

  protected:
    // Holds the audio thread off only while a voice is added.
    void emit(Sound sound) override;

  private:
    static void callback(void* self, Uint8* stream, int bytes);

    bool started_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    std::array<std::vector<float>, kSoundCount> clips_;
    Mixer mixer_;
};

}  // namespace th
