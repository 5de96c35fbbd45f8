// The sound device of a browser page: the game's effects and music loops, made once at the page's
// audio rate and mixed in a Web Audio script processor on the page's one thread. Browsers start a
// page's audio only after the player's first touch, click or key; until then effects are dropped.
// Without Web Audio every call does nothing. Emscripten only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/music.h"
#include "platform/audio/music_deck.h"
#include "platform/audio/sound.h"

namespace th {

class WebAudio final : public Sounds {
  public:
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool available() const { return rate_ > 0; }
    // What the game tells to choose the music heard from this page; it may outlive the device.
    std::unique_ptr<MusicPlayer> music() const { return std::make_unique<SharedMusic>(wanted_); }

  protected:
    void emit(Sound sound) override;

  private:
    // Called by the script processor: fills the buffer's first `frames` samples.
    static float* mix(WebAudio* self, int frames);

    int rate_ = 0;
    std::array<std::vector<float>, kSoundCount> clips_;
    std::array<std::vector<float>, kMusicCount> loops_;
    std::vector<float> buffer_;
    Mixer mixer_;
    MusicDeck deck_;
    SharedMusic::Wanted wanted_ = std::make_shared<std::atomic<Music>>(Music::None);
};

}  // namespace th
