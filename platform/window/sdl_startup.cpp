#include "platform/window/sdl_startup.h"

#include <SDL.h>

namespace th {

SdlStartup::SdlStartup(bool devices) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        started_ |= SDL_INIT_VIDEO;
    else
        videoError_ = std::string("cannot start SDL video: ") + SDL_GetError();
    if (!devices) return;
    // Without a sound device or a controller the game plays on, as SdlAudio and SdlRumble do.
    for (const Uint32 subsystem :
         {Uint32(SDL_INIT_AUDIO), Uint32(SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_HAPTIC)})
        if (SDL_InitSubSystem(subsystem) == 0) started_ |= subsystem;
}

SdlStartup::~SdlStartup() {
    if (started_ != 0) SDL_QuitSubSystem(started_);
}

}  // namespace th
