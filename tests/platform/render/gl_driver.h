// For tests that draw through a hidden window's OpenGL context.
#pragma once

#include <SDL.h>

namespace th::gfx::testing {

// Mesa's drivers keep a few allocations to the end of the process. For LeakSanitizer to know them
// by library, the driver has to stay loaded until then: call this before the first window opens.
inline void keepDriverLoaded() {
    static const bool loaded =
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)loaded;
}

}  // namespace th::gfx::testing
