/*
 * Turns browser touch, mouse, key, size and visibility reports into the game's input events,
 * appending them to the caller's queue. Touches and mouse share one primary pointer, and their
 * positions are first mapped from CSS pixels to layout pixels by the last geometry set, so the
 * geometry has to be current before pointer input arrives. Hiding or covering the page cancels
 * that pointer before the focus change is queued. WebCanvas feeds this from its callbacks and
 * empties the queue in poll().
 */
#include "platform/web/web_events.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace th {

namespace {
constexpr auto Mouse = PrimaryPointer::Device::Mouse;
constexpr auto Touch = PrimaryPointer::Device::Touch;
}  // namespace

// An empty result means the key has no name here, and key() then drops it. Space must be in the
// table, because the single-character case at the end starts above ' '.
std::string webKeyName(std::string_view domKey) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kNamed = {{
        {"ArrowLeft", "left"},
        {"ArrowRight", "right"},
        {"ArrowUp", "up"},
        {"ArrowDown", "down"},
        {" ", "space"},
        {"Escape", "escape"},
        {"GoBack", "escape"},
        {"Enter", "enter"},
        {"Backspace", "backspace"},
        {"Tab", "tab"},
        {"Shift", "shift"},
        {"Control", "ctrl"},
        {"Alt", "alt"},
    }};
    for (const auto& [dom, name] : kNamed)
        if (domKey == dom) return std::string(name);
    // Only one or two digits get through, so stoi can neither throw nor overflow: "F5" gives "f5",
    // "F13" gives nothing. A plain "F" is too short and becomes the letter "f" below.
    if (domKey.size() >= 2 && domKey.size() <= 3 && domKey[0] == 'F' &&
        std::all_of(domKey.begin() + 1, domKey.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(std::string(domKey.substr(1)));
        if (n >= 1 && n <= 12) return "f" + std::to_string(n);
        return {};
    }
    if (domKey.size() == 1 && domKey[0] > ' ' && domKey[0] < 127)
        return std::string(1,
                           static_cast<char>(std::tolower(static_cast<unsigned char>(domKey[0]))));
    return {};
}

void WebEventTranslator::setGeometry(const CanvasGeometry& geometry, std::vector<InputEvent>& out) {
    const bool resized = geometry.pixelWidth != geometry_.pixelWidth ||
                         geometry.pixelHeight != geometry_.pixelHeight;
    // Stored even when the pixel size is unchanged, since a new CSS size alone alters the mapping
    // in toCanvas().
    geometry_ = geometry;
    // At least 1, as toCanvas() divides by the CSS size.
    geometry_.cssWidth = std::max(geometry_.cssWidth, 1.0);
    geometry_.cssHeight = std::max(geometry_.cssHeight, 1.0);
    geometry_.pixelWidth = std::max(geometry_.pixelWidth, 1);
    geometry_.pixelHeight = std::max(geometry_.pixelHeight, 1);
    if (!resized) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Resize;
    e.width = geometry_.pixelWidth;
    e.height = geometry_.pixelHeight;
    out.push_back(std::move(e));
}

// Flips y, so that it grows upwards from the bottom edge. With 400x300 CSS pixels shown as
// 800x600, (100, 50) becomes (200, 500). Nothing is clamped: a drag that leaves the canvas gives
// positions outside it.
Vec2 WebEventTranslator::toCanvas(double x, double y) const {
    const double sx = geometry_.pixelWidth / geometry_.cssWidth;
    const double sy = geometry_.pixelHeight / geometry_.cssHeight;
    return {static_cast<float>(x * sx), static_cast<float>(geometry_.pixelHeight - y * sy)};
}

void WebEventTranslator::touchStart(const std::vector<WebTouch>& changed,
                                    std::vector<InputEvent>& out) {
    for (const WebTouch& t : changed)
        pointer_.press(Touch, {0, t.identifier}, toCanvas(t.x, t.y), out);
}

void WebEventTranslator::touchMove(const std::vector<WebTouch>& changed,
                                   std::vector<InputEvent>& out) {
    for (const WebTouch& t : changed)
        pointer_.move(Touch, {0, t.identifier}, toCanvas(t.x, t.y), out);
}

// Cancelled touches come this way too, as WebCanvas sends everything but start and move here.
void WebEventTranslator::touchEnd(const std::vector<WebTouch>& changed,
                                  std::vector<InputEvent>& out) {
    for (const WebTouch& t : changed)
        pointer_.lift(Touch, {0, t.identifier}, toCanvas(t.x, t.y), out);
}

void WebEventTranslator::mouseDown(int button, double x, double y, std::vector<InputEvent>& out) {
    if (button == 0) pointer_.press(Mouse, {}, toCanvas(x, y), out);
}

void WebEventTranslator::mouseMove(double x, double y, std::vector<InputEvent>& out) {
    pointer_.move(Mouse, {}, toCanvas(x, y), out);
}

void WebEventTranslator::mouseUp(int button, double x, double y, std::vector<InputEvent>& out) {
    if (button == 0) pointer_.lift(Mouse, {}, toCanvas(x, y), out);
}

void WebEventTranslator::key(std::string_view domKey, bool down, bool repeat,
                             std::vector<InputEvent>& out) {
    // A held key gives one KeyDown, however often the browser repeats it.
    if (repeat) return;
    std::string name = webKeyName(domKey);
    if (name.empty()) return;
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = std::move(name);
    out.push_back(std::move(e));
}

void WebEventTranslator::visibility(bool hidden, std::vector<InputEvent>& out) {
    // A state reported twice queues nothing the second time.
    if (hidden == hidden_) return;
    hidden_ = hidden;
    auto app = [&out](InputEvent::Kind kind) {
        InputEvent e;
        e.kind = kind;
        out.push_back(std::move(e));
    };
    using K = InputEvent::Kind;
    // Returning mirrors leaving: focus goes before Background and comes back after Foreground.
    if (hidden) {
        pointer_.cancel(out);
        app(K::FocusLost);
        app(K::Background);
    } else {
        app(K::Foreground);
        app(K::FocusGained);
    }
}

void WebEventTranslator::covered(bool covered, std::vector<InputEvent>& out) {
    // WebCanvas asks on each poll, so only a change may queue an event. Covering takes the focus
    // but sends no Background.
    if (covered == covered_) return;
    covered_ = covered;
    if (covered) pointer_.cancel(out);
    InputEvent e;
    e.kind = covered ? InputEvent::Kind::FocusLost : InputEvent::Kind::FocusGained;
    out.push_back(std::move(e));
}

}  // namespace th
