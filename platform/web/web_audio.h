// The sound device of a browser page: the game's effects, made once at the page's audio rate, and
// its music loops, made as they are first heard, handed to the browser, which mixes them: in an
// AudioWorklet on the audio thread where the browser has one (a stalled frame then does not stall
// the sound), else in a script processor on the page's thread. Browsers start a page's audio only
// after the player's first tap, click or key (the end of a touch counts, its start does not);
// until then effects are dropped and the music chosen waits. While the page is hidden the audio
// is suspended. Without Web Audio every call does nothing. Emscripten only.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/music.h"
#include "platform/audio/sound.h"
#include "platform/audio/sound_catalogue.h"

namespace th {

class WebAudio final : public Sounds {
  public:
    // Makes every clip of `sounds` at the page's rate and hands them to the browser; keeps the
    // loops' recipes.
    explicit WebAudio(const SoundCatalogue& sounds);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    bool available() const { return rate_ > 0; }

    // The music loops, shared with the music player.
    struct Loops;
    // What the game tells to choose the music heard on the page; it may outlive this device.
    std::unique_ptr<MusicPlayer> music() const;

  protected:
    void emit(SoundId sound) override;

  private:
    int rate_ = 0;
    std::shared_ptr<Loops> loops_;
    // When each effect last started (ms of the page's clock): a burst of one effect plays once,
    // not as a buzz.
    std::vector<double> started_;
};

}  // namespace th
