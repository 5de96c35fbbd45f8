// A real (hidden) window; skips without a display.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/gl.h"

#include "platform/window/rumble.h"

// Mesa's drivers, and the D-Bus client that SDL uses under X11, keep a few allocations to the
// end of the process. For LeakSanitizer to know
// them by library, the driver has to stay loaded until then.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:swrast_dri\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_"
           "mesa\nleak:libdbus\n";
}

namespace th {
namespace {

TEST(Window, OpensAContextAndPumpsEvents) {
    static const bool driverLoaded =
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)driverLoaded;
    Window window;
    if (!window.open("tenheap window test", 320, 480, true, true)) {
        GTEST_SKIP() << "no display or OpenGL 3.3: " << window.error();
    }
    EXPECT_GE(epoxy_gl_version(), 33);
    const glm::ivec2 size = window.drawableSize();
    EXPECT_GE(size.x, 320);
    EXPECT_GE(size.y, 480);
    EXPECT_GE(window.refreshRate(), 0);
    window.setSwapInterval(0);
    window.swap();

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<InputEvent> events;
    window.poll(0.0, events);
    const bool sawQuit = std::any_of(events.begin(), events.end(), [](const InputEvent& e) {
        return e.kind == InputEvent::Kind::Quit;
    });
    EXPECT_TRUE(sawQuit);

    window.close();
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(window.drawableSize(), glm::ivec2(0));
    // Reopening after a close works (the video subsystem is counted, not torn down twice).
    ASSERT_TRUE(window.open("again", 64, 64, false, true)) << window.error();
}

TEST(SdlRumble, WithoutADeviceDoesNothing) {
    SdlRumble rumble;
    if (rumble.available()) GTEST_SKIP() << "a rumble device is attached";
    rumble.rumble(1.0f, 0.5f);
    rumble.play(HapticType::HeavyImpact);
}

}  // namespace
}  // namespace th
