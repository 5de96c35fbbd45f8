/*
 * Turns timed scripts, in text or JSON, into a sorted event list, and folds each frame's events
 * into the pointer, key and quit state that callers query. load() reads a bounded regular file and
 * passes its text to parse(), which sends each entry through addEvent() to at(). Each frame,
 * beginFrame() polls the source, appends the pushed events and applies them in order. Held state
 * carries over between frames while pressed, released and key-down state is rebuilt, so the
 * queries answer for the latest beginFrame() call.
 */
#include "platform/input/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace th {

// The search starts at next_, so entries already delivered stay where they are. An event added
// with a time already past lands ahead of the later undelivered ones and goes out on the next
// poll.
void ScriptedInput::at(double time, InputEvent event) {
    // Keep the list sorted by time, stable for equal times.
    auto it = std::upper_bound(events_.begin() + static_cast<long>(next_), events_.end(), time,
                               [](double t, const auto& e) { return t < e.first; });
    events_.insert(it, {time, std::move(event)});
}

void ScriptedInput::poll(double now, std::vector<InputEvent>& out) {
    // The small tolerance catches a frame clock whose sum ends a hair short: an event at 0.8 is
    // still delivered at 0.7999999999 instead of one frame late.
    while (next_ < events_.size() && events_[next_].first <= now + 1e-9)
        out.push_back(events_[next_++].second);
}

namespace {

// Checks one entry and adds its events to the script. On failure it returns false with the reason
// in error, before anything has been added; the caller puts the file and line or index in front of
// that reason.
bool addEvent(ScriptedInput& s, double t, const std::string& type, float x, float y, bool hasXY,
              const std::string& key, std::string& error) {
    using K = InputEvent::Kind;
    InputEvent e;
    if (type == "down" || type == "move") {
        if (!hasXY) {
            error = "\"" + type + "\" needs x and y in pixels";
            return false;
        }
        e.kind = type == "down" ? K::PointerDown : K::PointerMove;
        e.position = {x, y};
    } else if (type == "up") {
        e.kind = K::PointerUp;
        // An "up" may omit its position. The negative coordinates mark that case, and beginFrame()
        // then keeps the last pointer position.
        if (hasXY)
            e.position = {x, y};
        else
            e.position = {-1.0f, -1.0f};
    } else if (type == "key" || type == "keydown" || type == "keyup") {
        if (key.empty()) {
            error = "\"" + type + "\" needs a key name";
            return false;
        }
        e.key = key;
        e.kind = type == "keyup" ? K::KeyUp : K::KeyDown;
        // at() takes its own copy, so e can be reused for the release. Both events carry the same
        // time, and at() keeps insertion order for equal times, so the press is applied before the
        // release.
        s.at(t, e);
        if (type == "key") {
            e.kind = K::KeyUp;
            s.at(t, e);
        }
        return true;
    } else if (type == "focuslost" || type == "focusgained" || type == "background" ||
               type == "foreground" || type == "quit") {
        e.kind = type == "focuslost"     ? K::FocusLost
                 : type == "focusgained" ? K::FocusGained
                 : type == "background"  ? K::Background
                 : type == "foreground"  ? K::Foreground
                                         : K::Quit;
    } else {
        error =
            "unknown event type \"" + type +
            "\"; expected down, move, up, key, keydown, keyup, focuslost, focusgained, background, "
            "foreground or quit";
        return false;
    }
    s.at(t, e);
    return true;
}

}  // namespace

// The first non-blank character picks the form: '[' means JSON, anything else means lines of text.
// Blank text yields a valid script without events. The first bad entry ends the parse with a log
// line and nullopt, so a caller never gets half a script.
std::optional<ScriptedInput> ScriptedInput::parse(const std::string& text, const std::string& name,
                                                  Log& log) {
    ScriptedInput s;
    std::string error;
    const auto firstNonSpace = text.find_first_not_of(" \t\r\n");
    if (firstNonSpace != std::string::npos && text[firstNonSpace] == '[') {
        // The false argument turns exceptions off: malformed JSON comes back as a discarded value,
        // which the next test refuses.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_array()) {
            log(name + ": not a JSON array of input events");
            return std::nullopt;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            const auto& e = j[i];
            const std::string where = name + ": event [" + std::to_string(i) + "]: ";
            if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !e.contains("type") ||
                !e["type"].is_string()) {
                log(where + "expected an object with a number \"t\" and a string \"type\"");
                return std::nullopt;
            }
            // x and y count only as a pair. With just one of them, "down" and "move" are refused
            // by addEvent(), while "up" is taken as having no position.
            const bool hasXY =
                e.contains("x") && e["x"].is_number() && e.contains("y") && e["y"].is_number();
            const std::string key =
                e.contains("key") && e["key"].is_string() ? e["key"].get<std::string>() : "";
            if (!addEvent(s, e["t"].get<double>(), e["type"].get<std::string>(),
                          hasXY ? e["x"].get<float>() : 0, hasXY ? e["y"].get<float>() : 0, hasXY,
                          key, error)) {
                log(where + error);
                return std::nullopt;
            }
        }
        return s;
    }
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Lines are counted before comments are cut, so the reported numbers match the file even
        // after lines that hold only a comment.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string tword, type;
        if (!(ls >> tword)) continue;
        const std::string where = name + ":" + std::to_string(lineNo) + ": ";
        double t;
        try {
            size_t used = 0;
            t = std::stod(tword, &used);
            // std::stod stops at the first character it cannot use: for "0.5s" it reports 3 of 4
            // characters used. Throwing here sends such a word to the same error as one with no
            // number at all.
            if (used != tword.size()) throw std::invalid_argument("t");
        } catch (const std::exception&) {
            log(where + "expected a time in seconds, found \"" + tword + "\"");
            return std::nullopt;
        }
        if (!(ls >> type)) {
            log(where + "expected an event type after the time");
            return std::nullopt;
        }
        float x = 0, y = 0;
        bool hasXY = false;
        std::string key;
        if (type == "key" || type == "keydown" || type == "keyup") {
            ls >> key;
        } else {
            std::string xs, ys;
            // No coordinates is fine at this point, because addEvent() decides whether the type
            // needs them. An x without a y is an error for each type that gets here.
            if (ls >> xs) {
                try {
                    x = std::stof(xs);
                    if (!(ls >> ys)) throw std::invalid_argument("y");
                    y = std::stof(ys);
                    hasXY = true;
                } catch (const std::exception&) {
                    log(where + "expected two numbers x y in pixels");
                    return std::nullopt;
                }
            }
        }
        if (!addEvent(s, t, type, x, y, hasXY, key, error)) {
            log(where + error);
            return std::nullopt;
        }
    }
    return s;
}

std::optional<ScriptedInput> ScriptedInput::load(const std::filesystem::path& file, Log& log) {
    const auto refuse = [&](const std::string& why) {
        log(file.string() + ": cannot read the input script: " + why);
        return std::nullopt;
    };
    // Non-blocking, so that a FIFO without a writer is refused instead of waited on for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
    // Closes the descriptor on every way out, the refusals below included.
    struct FdClose {
        int fd;
        ~FdClose() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // The open descriptor is examined rather than the path, so the type and size belong to the
    // very file that is read, even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
    const auto tooLarge = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    if (static_cast<uintmax_t>(st.st_size) > kMaxScriptBytes) return refuse(tooLarge);
    // The file may grow after fstat: read at most one byte past the cap to notice.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t used = 0;
    // The buffer starts one byte larger than the reported size, so an unchanged file reaches its
    // end without a resize. A full buffer means the file grew: a 99-byte file starts with 100
    // bytes, then gets 200, and so on up to one byte past the cap. Filling that last byte proves
    // the file too large.
    for (;;) {
        if (used == text.size()) {
            if (text.size() > kMaxScriptBytes) return refuse(tooLarge);
            text.resize(std::min(text.size() * 2, kMaxScriptBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        // A signal interrupted the read before it delivered data, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::strerror(errno));
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    // Cuts off the unused zero bytes, which parse() would otherwise take for script text.
    text.resize(used);
    return parse(text, file.string(), log);
}

// The source's events are applied before the pushed ones, whichever came first in time. Events
// pushed after this call wait for the next one. quit_ is not reset here, so a quit request stays
// set.
void Input::beginFrame(double now) {
    using K = InputEvent::Kind;
    frameEvents_.clear();
    appEvents_.clear();
    if (source_) source_->poll(now, frameEvents_);
    frameEvents_.insert(frameEvents_.end(), queued_.begin(), queued_.end());
    queued_.clear();
    pressed_ = released_ = false;
    keysDown_.clear();
    for (const InputEvent& e : frameEvents_) {
        switch (e.kind) {
            case K::PointerDown:
                position_ = e.position;
                // A second down while held moves the pointer but is not a new press. A down and an
                // up in one frame leave both pressed_ and released_ true and held_ false, so a
                // quick tap is still seen.
                if (!held_) {
                    pressed_ = true;
                    pressPosition_ = e.position;
                }
                held_ = true;
                break;
            case K::PointerMove:
                position_ = e.position;
                break;
            case K::PointerUp:
                if (e.position.x >= 0.0f) position_ = e.position;
                if (held_) released_ = true;
                held_ = false;
                break;
            case K::KeyDown:
                // Repeated downs of a held key do not count as new presses. KeyUp leaves keysDown_
                // alone, so a key tapped within one frame reports keyDown() true and keyHeld()
                // false.
                if (!keysHeld_.count(e.key)) keysDown_.insert(e.key);
                keysHeld_.insert(e.key);
                break;
            case K::KeyUp:
                keysHeld_.erase(e.key);
                break;
            case K::Quit:
                quit_ = true;
                appEvents_.push_back(e);
                break;
            default:
                appEvents_.push_back(e);
                break;
        }
    }
}

bool Input::keyDown(std::string_view key) const {
    return keysDown_.count(std::string(key)) > 0;
}
bool Input::keyHeld(std::string_view key) const {
    return keysHeld_.count(std::string(key)) > 0;
}

// Opposite keys cancel out: "left" with "d" gives 0, while "left" with "a" is still -1. Only held
// keys count, so a key pressed and released within one frame adds nothing.
float Input::axis(std::string_view name) const {
    auto held = [&](const char* a, const char* b) { return keyHeld(a) || keyHeld(b); };
    float v = 0.0f;
    if (name == "Horizontal") {
        if (held("left", "a")) v -= 1.0f;
        if (held("right", "d")) v += 1.0f;
    } else if (name == "Vertical") {
        if (held("down", "s")) v -= 1.0f;
        if (held("up", "w")) v += 1.0f;
    }
    return v;
}

}  // namespace th
