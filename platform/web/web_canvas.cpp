#include "platform/web/web_canvas.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/render/renderer.h"

namespace {

// JavaScript: clang-format would change its operators.
// clang-format off
// html5.h has no pagehide callback; this is one, reached through the function table. Callback 0
// removes it.
EM_JS(void, th_web_listen_pagehide, (int callback, void* self), {
    if (Module.thPageHide) window.removeEventListener("pagehide", Module.thPageHide);
    Module.thPageHide = null;
    if (!callback) return;
    Module.thPageHide = function() { wasmTable.get(callback)(self); };
    window.addEventListener("pagehide", Module.thPageHide);
});

// Where the canvas's top-left corner is in the page's viewport, in CSS pixels.
EM_JS(void, th_web_canvas_origin, (const char* selector, double* left, double* top), {
    const rect = document.querySelector(UTF8ToString(selector)).getBoundingClientRect();
    HEAPF64[left >> 3] = rect.left;
    HEAPF64[top >> 3] = rect.top;
});
// The renderer behind WebGL2, as a throwaway canvas tells it (empty when the browser hides it).
EM_JS(char*, th_web_gl_renderer, (), {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const text = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    const lose = gl && gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

// Whether the page asks for the phone to be turned upright (index.html sets it).
EM_JS(int, th_web_page_turned, (), {
    return Module.thTurned ? 1 : 0;
});
// clang-format on

}  // namespace

namespace th {

WebCanvas::WebCanvas(std::string selector, double maxPixelRatio)
    : selector_(std::move(selector)), maxPixelRatio_(maxPixelRatio) {}

double WebCanvas::pixelRatio() const {
    const double device = emscripten_get_device_pixel_ratio();
    return device > 0.0 ? std::min(device, maxPixelRatio_) : 1.0;
}

WebCanvas::~WebCanvas() {
    listen(false);
    if (context_) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::listen(bool on) {
    const char* s = selector_.c_str();
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    void* self = on ? this : nullptr;
    const auto touch = on ? onTouch : nullptr;
    const auto mouse = on ? onMouse : nullptr;
    const auto key = on ? onKey : nullptr;
    emscripten_set_touchstart_callback(s, self, true, touch);
    emscripten_set_touchmove_callback(s, self, true, touch);
    emscripten_set_touchend_callback(s, self, true, touch);
    emscripten_set_touchcancel_callback(s, self, true, touch);
    // A mouse press on the canvas is followed wherever the mouse goes until its release.
    emscripten_set_mousedown_callback(s, self, true, mouse);
    emscripten_set_mousemove_callback(window, self, true, mouse);
    emscripten_set_mouseup_callback(window, self, true, mouse);
    emscripten_set_keydown_callback(window, self, true, key);
    emscripten_set_keyup_callback(window, self, true, key);
    emscripten_set_resize_callback(window, self, true, on ? onResize : nullptr);
    emscripten_set_visibilitychange_callback(self, true, on ? onVisibility : nullptr);
    emscripten_set_webglcontextlost_callback(s, self, true, on ? onContextEvent : nullptr);
    emscripten_set_webglcontextrestored_callback(s, self, true, on ? onContextEvent : nullptr);
    th_web_listen_pagehide(
        on ? static_cast<int>(reinterpret_cast<intptr_t>(&WebCanvas::onPageHide)) : 0, self);
}

std::string WebCanvas::glRenderer() {
    char* text = th_web_gl_renderer();
    std::string out = text;
    std::free(text);
    return out;
}

bool WebCanvas::open() {
    renderer_ = glRenderer();
    std::string lower = renderer_;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A software rasteriser takes markedly longer per frame with multisampling (as on the desktop).
    software_ = lower.find("swiftshader") != std::string::npos ||
                lower.find("llvmpipe") != std::string::npos ||
                lower.find("software") != std::string::npos;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = true;
    attributes.antialias = !software_;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    // The renderer needs none of WebGL2's extensions; asking the browser for each of them costs
    // the start a tenth of a second on a slow phone.
    attributes.enableExtensionsByDefault = false;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &attributes);
    if (context_ <= 0) {
        context_ = 0;
        error_ = "this browser gives the canvas " + selector_ + " no WebGL2 context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);

    listen(true);
    updateGeometry();
    EmscriptenVisibilityChangeEvent visibility{};
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
        visibility.hidden)
        translator_.visibility(true, queued_);
    return true;
}

void WebCanvas::updateGeometry() {
    CanvasGeometry g;
    emscripten_get_element_css_size(selector_.c_str(), &g.cssWidth, &g.cssHeight);
    const double ratio = pixelRatio();
    g.pixelWidth = static_cast<int>(g.cssWidth * ratio + 0.5);
    g.pixelHeight = static_cast<int>(g.cssHeight * ratio + 0.5);
    translator_.setGeometry(g, queued_);
    const glm::ivec2 layout = size();
    const glm::ivec2 now = gfx::framebufferSize(layout.x, layout.y, renderScale_);
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(selector_.c_str(), &width, &height);
    if (width != now.x || height != now.y)
        emscripten_set_canvas_element_size(selector_.c_str(), now.x, now.y);
}

void WebCanvas::setRenderScale(float scale) {
    renderScale_ = scale;
    updateGeometry();
}

void WebCanvas::poll(double, std::vector<InputEvent>& out) {
    // The CSS box can change without a window resize (the address bar of a phone's browser).
    updateGeometry();
    translator_.covered(th_web_page_turned() != 0, queued_);
    for (InputEvent& e : queued_) out.push_back(std::move(e));
    queued_.clear();
}

EM_BOOL WebCanvas::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    c.touches_.clear();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged)
            c.touches_.push_back(
                {t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY)});
    }
    switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            c.translator_.touchStart(c.touches_, c.queued_);
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            c.translator_.touchMove(c.touches_, c.queued_);
            break;
        default:
            c.translator_.touchEnd(c.touches_, c.queued_);
            break;
    }
    // Handled: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL WebCanvas::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    // Moves and releases are the window's (a drag may leave the canvas): made canvas-relative.
    double left = 0, top = 0;
    th_web_canvas_origin(c.selector_.c_str(), &left, &top);
    const double x = static_cast<double>(e->clientX) - left;
    const double y = static_cast<double>(e->clientY) - top;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            c.translator_.mouseDown(e->button, x, y, c.queued_);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            c.translator_.mouseUp(e->button, x, y, c.queued_);
            break;
        default:
            c.translator_.mouseMove(x, y, c.queued_);
            break;
    }
    return EM_FALSE;
}

EM_BOOL WebCanvas::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    c.translator_.key(e->key, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, c.queued_);
    // The browser keeps its own keys (reload, developer tools); the page does not scroll.
    return EM_FALSE;
}

EM_BOOL WebCanvas::onResize(int, const EmscriptenUiEvent*, void* self) {
    static_cast<WebCanvas*>(self)->updateGeometry();
    return EM_FALSE;
}

EM_BOOL WebCanvas::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    c.translator_.visibility(e->hidden, c.queued_);
    if (e->hidden) c.becameHidden();
    return EM_FALSE;
}

void WebCanvas::onPageHide(void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    c.translator_.pageHide(c.queued_);
    c.becameHidden();
}

EM_BOOL WebCanvas::onContextEvent(int type, const void*, void* self) {
    auto& c = *static_cast<WebCanvas*>(self);
    if (c.contextTold_) c.contextTold_(type == EMSCRIPTEN_EVENT_WEBGLCONTEXTRESTORED);
    // Handled: the browser then gives the context back when it can.
    return EM_TRUE;
}

void WebCanvas::becameHidden() {
    if (hidden_) hidden_();
}

}  // namespace th
