// SDL's subsystems started on the calling thread before the program starts any thread of its own.
// Their start-up may fork a helper (libdbus autolaunches a session bus for the video subsystem
// when none is set; a sound server may be spawned), and a child forked beside running threads can
// freeze on a lock one of them held (the allocator's, under a sanitizer) before it reaches exec.
// Later starts (Window, SdlAudio, SdlRumble) only take another reference.
//
// The audio subsystem starts through startSdlAudio: on a machine without a sound card SDL's ALSA
// backend would let the library print several lines of its own errors before the game says
// anything. The game says once that it runs silent instead (SdlAudio::available).
#pragma once

#include <string>

namespace th {

// SDL_InitSubSystem(SDL_INIT_AUDIO) with the ALSA library's error printing off; false when it did
// not start (SDL_GetError says why).
bool startSdlAudio();

class SdlStartup {
  public:
    // `devices`: the sound and the controllers too, for a session that opens them.
    explicit SdlStartup(bool devices);
    ~SdlStartup();
    SdlStartup(const SdlStartup&) = delete;
    SdlStartup& operator=(const SdlStartup&) = delete;

    // Empty when the video subsystem started, else why it did not.
    const std::string& videoError() const { return videoError_; }

  private:
    unsigned started_ = 0;
    std::string videoError_;
};

}  // namespace th
