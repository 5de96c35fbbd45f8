// The page's canvas with its WebGL2 context, and the source of the player's input: the canvas's
// touches and mouse, the window's keys and size, and the page's visibility. Emscripten only.
#pragma once

#include <emscripten/html5.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/web/web_events.h"

namespace th {

class WebCanvas final : public InputSource {
  public:
    // `selector` is a CSS selector of the canvas element ("#canvas"). The backing store has up
    // to `maxPixelRatio` pixels per CSS pixel, however fine the screen: a phone's third pixel
    // per CSS pixel would cost more than twice the drawing for little a player sees.
    explicit WebCanvas(std::string selector, double maxPixelRatio = 2.0);
    ~WebCanvas() override;
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Creates the WebGL2 context (made current, multisampled unless the browser renders in
    // software) and starts listening. On failure error() says why.
    bool open();
    // What the browser says renders WebGL ("" when it does not say), and whether it is software.
    const std::string& renderer() const { return renderer_; }
    bool software() const { return software_; }
    const std::string& error() const { return error_; }
    // Pixels per CSS pixel: devicePixelRatio, at most the limit.
    double pixelRatio() const;
    // The canvas in layout pixels: its CSS size times pixelRatio(). Pointer positions and the
    // game's screen are in these.
    glm::ivec2 size() const {
        return {translator_.geometry().pixelWidth, translator_.geometry().pixelHeight};
    }
    // The backing store is size() at this scale (gfx::framebufferSize); 1 by default.
    void setRenderScale(float scale);
    // Called inside the browser's event, after its events are queued, when the page is hidden
    // or being left: the loop may not run again before the page is frozen.
    void onHidden(std::function<void()> told) { hidden_ = std::move(told); }

    // Told when the browser takes the WebGL context away (false: drawing is pointless) and when
    // it gives it back (true: every GL object is gone and must be made again).
    void onContext(std::function<void(bool restored)> told) { contextTold_ = std::move(told); }

    void poll(double now, std::vector<InputEvent>& out) override;

  private:
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);
    static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static void onPageHide(void* self);
    static EM_BOOL onContextEvent(int type, const void* reserved, void* self);
    static std::string glRenderer();
    void listen(bool on);  // off: every listener removed
    void updateGeometry();
    void becameHidden();

    std::string selector_;
    double maxPixelRatio_;
    float renderScale_ = 1.0f;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    WebEventTranslator translator_;
    std::vector<InputEvent> queued_;
    std::vector<WebTouch> touches_;  // work list of one touch event
    std::function<void()> hidden_;
    std::function<void(bool)> contextTold_;
    std::string renderer_;
    bool software_ = false;
    std::string error_;
};

}  // namespace th
