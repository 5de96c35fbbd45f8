// The sound device of a browser page: the game's effects, made once at the page's audio rate and
// handed to the browser, which mixes them: in an AudioWorklet on the audio thread where the
// browser has one (a stalled frame then does not stall the sound), else in a script processor on
// the page's thread. Browsers start a page's audio only after the player's first tap, click or
// key (the end of a touch counts, its start does not); until then effects are dropped. While the
// page is hidden the audio is suspended. Without Web Audio every call does nothing. Emscripten
// only.
#pragma once

#include <array>

#include "platform/audio/sound.h"

namespace th {

class WebAudio final : public Sounds {
  public:
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool available() const { return rate_ > 0; }

  protected:
    void emit(Sound sound) override;

  private:
    int rate_ = 0;
    // When each effect last started (ms of the page's clock): a burst of one effect plays once,
    // not as a buzz.
    std::array<double, kSoundCount> started_{};
};

}  // namespace th
