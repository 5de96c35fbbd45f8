#include "platform/window/sdl_startup.h"

#include <SDL.h>
#include <dlfcn.h>

namespace th {

namespace {

// The library's error handler type (alsa/error.h), declared here so that the game neither links
// the library nor needs its headers: SDL loads it by its soname when it picks the ALSA backend.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Loads the library SDL would load (the same copy, so the same handler) and keeps it loaded for
// the process's life, so that the handler stays set across SDL's own loads and unloads. Without
// the library there is nothing to quiet.
void quietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsaError);
}

}  // namespace

bool startSdlAudio() {
    quietAlsa();
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlStartup::SdlStartup(bool devices) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        started_ |= SDL_INIT_VIDEO;
    else
        videoError_ = std::string("cannot start SDL video: ") + SDL_GetError();
    if (!devices) return;
    // Without a sound device or a controller the game plays on, as SdlAudio and SdlRumble do.
    if (startSdlAudio()) started_ |= SDL_INIT_AUDIO;
    for (const Uint32 subsystem : {Uint32(SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_HAPTIC)})
        if (SDL_InitSubSystem(subsystem) == 0) started_ |= subsystem;
}

SdlStartup::~SdlStartup() {
    if (started_ != 0) SDL_QuitSubSystem(started_);
}

}  // namespace th
