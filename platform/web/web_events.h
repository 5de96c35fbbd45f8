// Turns a browser page's events into the input layer's events. Touches are told apart by their
// identifiers: the one that went down while the pointer was free drives the one primary pointer
// until it ends, and the others leave it alone; without touches the mouse drives it. Positions
// become canvas pixels from the bottom-left corner: the canvas's CSS box scaled to its backing
// store (devicePixelRatio). Plain values in and out, so it runs without a browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/primary_pointer.h"

namespace th {

// The canvas as laid out: its CSS box and the pixels of its backing store.
struct CanvasGeometry {
    double cssWidth = 1.0, cssHeight = 1.0;
    int pixelWidth = 1, pixelHeight = 1;
};

// One entry of a touch event's changedTouches, relative to the canvas's top-left corner.
struct WebTouch {
    long identifier = 0;
    double x = 0.0, y = 0.0;  // CSS pixels
};

// KeyboardEvent.key to the input layer's key names: "ArrowLeft" is "left", " " is "space",
// "Escape" (and a phone's "GoBack") is "escape", letters lower case; empty for keys without one.
std::string webKeyName(std::string_view domKey);

class WebEventTranslator {
  public:
    // Emits a Resize when the backing store's size changed.
    void setGeometry(const CanvasGeometry& geometry, std::vector<InputEvent>& out);
    const CanvasGeometry& geometry() const { return geometry_; }

    void touchStart(const std::vector<WebTouch>& changed, std::vector<InputEvent>& out);
    void touchMove(const std::vector<WebTouch>& changed, std::vector<InputEvent>& out);
    // touchend and touchcancel alike: the touches that left the screen.
    void touchEnd(const std::vector<WebTouch>& changed, std::vector<InputEvent>& out);

    // `button` as MouseEvent.button: 0 is the main one; others are ignored.
    void mouseDown(int button, double x, double y, std::vector<InputEvent>& out);
    void mouseMove(double x, double y, std::vector<InputEvent>& out);
    void mouseUp(int button, double x, double y, std::vector<InputEvent>& out);

    void key(std::string_view domKey, bool down, bool repeat, std::vector<InputEvent>& out);

    // document.visibilityState: hidden is a loss of focus and a trip to the background (a held
    // press is released first), visible the way back. Repeats of the same state say nothing.
    void visibility(bool hidden, std::vector<InputEvent>& out);
    // pagehide: the page may be frozen or closed next; as hidden, unless it already is.
    void pageHide(std::vector<InputEvent>& out) { visibility(true, out); }
    bool hidden() const { return hidden_; }
    // The page covers the game (it asks for the phone to be turned upright): a loss of focus
    // (a held press is released first), and focus again when it is uncovered. Repeats say nothing.
    void covered(bool covered, std::vector<InputEvent>& out);

    bool pointerDown() const { return pointer_.down(); }

  private:
    Vec2 toCanvas(double x, double y) const;

    CanvasGeometry geometry_;
    PrimaryPointer pointer_;
    bool hidden_ = false;
    bool covered_ = false;
};

}  // namespace th
