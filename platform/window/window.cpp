/*
 * Owns the SDL window with its OpenGL 3.3 core context and feeds SDL's events to the translator.
 * open() starts by calling close(), so opening again replaces the old window, and the destructor
 * closes too. poll() keeps the translator's sizes current and notes when the window's contents may
 * be gone; takeContentsLost() reports that note once and clears it.
 */
#include "platform/window/window.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace th {

Window::~Window() {
    close();
}

bool Window::open(const std::string& title, int width, int height, bool resizable, bool hidden,
                  int samples) {
    close();
    error_.clear();
    // Touches arrive as finger events only, and mouse clicks as mouse events only.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    // Asking for 4 samples gives the attempts 4 and 0, so a driver without multisampling still
    // gets a window; asking for 0 or less gives a single attempt.
    std::vector<int> attempts = {std::max(samples, 0)};
    if (attempts[0] > 0) attempts.push_back(0);
    for (const int tried : attempts) {
        // SDL reads these attributes when it creates the window and context, so they are set
        // before both, and afresh for each attempt.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, tried > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, tried);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!window_) continue;
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            samples_ = tried;
            break;
        }
        // A window keeps the pixel format it was created with, so the next attempt needs a new
        // one.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        error_ = std::string("no OpenGL 3.3 core context (the graphics driver may be too old): ") +
                 SDL_GetError();
        // close() returns early without a window, so the video subsystem started above is released
        // here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // epoxy gives the version as ten times the major plus the minor number, so 3.3 reads as 33. It
    // asks the current context, hence the call above; close() leaves error_ alone, so the message
    // survives.
    if (epoxy_gl_version() < 33) {
        error_ = "the OpenGL context is older than 3.3";
        close();
        return false;
    }
    updateSizes();
    contentsLost_ = true;
    return true;
}

void Window::close() {
    // A set window_ also means that open() holds the video subsystem, so a second call cannot
    // release it twice.
    if (!window_) return;
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    samples_ = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::show() {
    if (window_) SDL_ShowWindow(window_);
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

bool Window::setSwapInterval(int interval) {
    if (!window_) return false;
    if (SDL_GL_SetSwapInterval(interval) == 0) return true;
    // A negative interval asks for adaptive vsync, which not every driver has; ordinary vsync is
    // then tried, and true means that either one was accepted.
    return interval < 0 && SDL_GL_SetSwapInterval(1) == 0;
}

int Window::refreshRate() const {
    if (!window_) return 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    // SDL gives 0 here when it does not know the rate, the same answer as the failures above.
    return mode.refresh_rate;
}

glm::ivec2 Window::drawableSize() const {
    glm::ivec2 size(0);
    if (window_) SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::windowSize() const {
    glm::ivec2 size(0);
    if (window_) SDL_GetWindowSize(window_, &size.x, &size.y);
    return size;
}

void Window::updateSizes() {
    const glm::ivec2 w = windowSize(), d = drawableSize();
    translator_.setSizes(w.x, w.y, d.x, d.y);
}

void Window::poll(double, std::vector<InputEvent>& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) {
            const auto e = event.window.event;
            // Has to come before translate() below, which puts the stored drawable size into the
            // Resize event.
            if (e == SDL_WINDOWEVENT_SIZE_CHANGED) updateSizes();
            if (e == SDL_WINDOWEVENT_SIZE_CHANGED || e == SDL_WINDOWEVENT_EXPOSED ||
                e == SDL_WINDOWEVENT_SHOWN || e == SDL_WINDOWEVENT_RESTORED)
                contentsLost_ = true;
        }
        translator_.translate(event, out);
    }
}

bool Window::waitForEvent(double seconds) {
    // Rounded up, so that 0.0004 s waits 1 ms; rounding down would give 0 and no wait at all.
    const int ms = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000.0));
    // With a null event SDL leaves what arrived in the queue, where poll() finds it.
    return window_ && SDL_WaitEventTimeout(nullptr, ms) == 1;
}

bool Window::takeContentsLost() {
    const bool lost = contentsLost_;
    contentsLost_ = false;
    return lost;
}

}  // namespace th
