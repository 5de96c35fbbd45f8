/*
 * Turns the text of a session recording into checked values, then drives a world with them.
 * readRecording loads a file and hands its text to parseRecording, which splits it into lines,
 * reads the first as the header and gives the later ones to readFrameLine. Lines with the same
 * frame number are gathered into one RecordedFrame, in a map that replayFrames walks in frame
 * order. The checks write their complaint into a shared string and return false or nothing;
 * parseRecording stops there and puts the file name and line number in front.
 */
#include "apps/session_replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "apps/app.h"
#include "apps/session_record.h"
#include "platform/store/settings_store.h"

namespace th {

namespace {

using nlohmann::json;

constexpr int kMaxNesting = 32;
constexpr size_t kMaxStoreKeys = 1024;
constexpr size_t kMaxKeyNameBytes = 64;
constexpr float kMaxFrameSeconds = 1.0f;
constexpr float kMinFixedStep = 0.001f, kMaxFixedStep = 0.1f;
constexpr float kMaxScreenPixels = 16384.0f;
// Pointer positions may lie outside the screen, so this bound holds for both signs and is far
// wider than kMaxScreenPixels.
constexpr float kMaxPointerPixels = 1e6f;
constexpr int64_t kMaxResizePixels = 16384;

// The request kinds the recorder writes: those that change the game other than by input.
bool recordedRequest(const json& request) {
    // The order matters: get_ref below throws on a value that is not a string, so the type has to
    // be settled first.
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
        return false;
    const std::string& cmd = request["cmd"].get_ref<const std::string&>();
    // Only the presence of "set" is tested. A store request without it is refused, since it
    // changes nothing.
    return cmd == "click" || cmd == "call" || (cmd == "store" && request.contains("set"));
}

// One line's checks; `fail` keeps the first complaint.
class Line {
  public:
    Line(const json& j, std::string& why) : j_(j), why_(why) {}

    bool fail(const std::string& what) {
        // Keeps an earlier message, so a caller may fail again after a narrower check has already
        // explained the problem.
        if (why_.empty()) why_ = what;
        return false;
    }
    // A missing key reads as null (the const operator[] of a JSON object may not be asked for
    // one).
    const json& at(const char* key) const {
        // Static because a reference to it is returned and has to stay valid after the call.
        static const json none;
        const auto it = j_.find(key);
        return it == j_.end() ? none : *it;
    }

    // The parser stores integers without a minus sign as unsigned, so the first test covers the
    // ordinary case. A number with a fraction or exponent, even 1.0, is a float and is refused.
    std::optional<uint64_t> count(const char* key, uint64_t least, uint64_t most) {
        const json& v = at(key);
        if (v.is_number_unsigned() && v.get<uint64_t>() >= least && v.get<uint64_t>() <= most)
            return v.get<uint64_t>();
        // -0 is parsed as a signed integer, which the unsigned test misses; it still counts as 0.
        if (v.is_number_integer() && least == 0 && v.get<int64_t>() == 0) return 0;
        fail("expected \"" + std::string(key) + "\" to be " +
             (least == 0 && most == std::numeric_limits<uint64_t>::max()
                  ? std::string("a non-negative integer")
                  : "an integer from " + std::to_string(least) + " to " + std::to_string(most)) +
             ", got " + v.dump().substr(0, 80));
        return std::nullopt;
    }
    // Positive values arrive as unsigned and negative ones as signed, hence two tests. With a
    // range of 0 to 16384, 640 passes the second test and -1 fails both. The second test does not
    // look at `least`, so callers pass a `least` of zero or below and a `most` that is not
    // negative.
    std::optional<int64_t> integer(const char* key, int64_t least, int64_t most) {
        const json& v = at(key);
        if (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() >= least &&
            v.get<int64_t>() <= most)
            return v.get<int64_t>();
        if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(most))
            return static_cast<int64_t>(v.get<uint64_t>());
        fail("expected \"" + std::string(key) + "\" to be an integer from " +
             std::to_string(least) + " to " + std::to_string(most) + ", got " + v.dump());
        return std::nullopt;
    }
    // Takes integers as well as floats. The range is checked on the double, before a caller
    // narrows it to float.
    std::optional<double> number(const char* key, double least, double most) {
        const json& v = at(key);
        if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= least &&
            v.get<double>() <= most)
            return v.get<double>();
        // %g prints at most 13 characters for each bound here, so the phrase fits the buffer with
        // room to spare.
        char range[96];
        std::snprintf(range, sizeof range, "a number from %g to %g", least, most);
        fail("expected \"" + std::string(key) + "\" to be " + range + ", got " + v.dump());
        return std::nullopt;
    }
    // The pointer leads into the parsed JSON and lives only as long as that does, so callers copy
    // the string. The limit counts bytes, and an empty string passes.
    const std::string* string(const char* key, size_t most) {
        const json& v = at(key);
        if (v.is_string() && v.get_ref<const std::string&>().size() <= most)
            return &v.get_ref<const std::string&>();
        fail("expected \"" + std::string(key) + "\" to be a string of at most " +
             std::to_string(most) + " bytes, got " + v.dump().substr(0, 80));
        return nullptr;
    }
    // `out` is written only on success, so a default set beforehand survives a failure.
    bool boolean(const char* key, bool& out) {
        const json& v = at(key);
        if (!v.is_boolean())
            return fail("expected \"" + std::string(key) + "\" to be true or false, got " +
                        v.dump().substr(0, 80));
        out = v.get<bool>();
        return true;
    }

  private:
    const json& j_;
    std::string& why_;
};

// Only lowercase digits pass, because replayFrames compares the text with its own %016x style
// output; an uppercase digest could never match.
bool isDigest(const std::string& s) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Format and version are tested first, so that a recording of another version is reported as such
// and not as one with a missing or odd key. `h` is filled along the way and may be half set on
// failure; parseRecording then drops it.
bool readHeader(const json& j, RecordingHeader& h, std::string& why) {
    Line line(j, why);
    if (!j.contains("format") || j["format"] != "tenheap-session")
        return line.fail("not a tenheap session recording (no \"format\": \"tenheap-session\")");
    if (!j.contains("version") || !j["version"].is_number_integer())
        return line.fail("expected \"version\" to be an integer");
    if (j["version"] != kReplayVersion)
        return line.fail("recording format version " + j["version"].dump() +
                         "; this tenheap replays version " + std::to_string(kReplayVersion));
    // Asks for the required keys up front, so that a missing one is named as missing and not
    // reported as a null of the wrong type.
    for (const char* key : {"seed", "scene", "screen", "fixedDeltaTime", "store", "startFrame"})
        if (!j.contains(key)) return line.fail("the header has no \"" + std::string(key) + "\"");
    if (const auto seed = line.count("seed", 0, std::numeric_limits<uint64_t>::max()))
        h.seed = *seed;
    else
        return false;
    const std::string* scene = line.string("scene", 4096);
    if (!scene) return false;
    if (scene->empty()) return line.fail("expected \"scene\" to be a path, got \"\"");
    h.scene = *scene;
    // Optional: without the key h.sceneDigest stays empty.
    if (j.contains("sceneDigest")) {
        const std::string* d = line.string("sceneDigest", 16);
        if (!d) return false;
        h.sceneDigest = *d;
    }
    if (j.contains("uiHitTest") && !line.boolean("uiHitTest", h.uiHitTest)) return false;
    // These two, like "options" below, are checked for type but not kept in the header.
    for (const char* key : {"mode", "tenheap"})
        if (j.contains(key) && !line.string(key, 64)) return false;
    if (j.contains("options") && !j["options"].is_object())
        return line.fail("expected \"options\" to be an object, got " +
                         j["options"].dump().substr(0, 80));
    const json& screen = j["screen"];
    if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number() ||
        !screen[1].is_number() || !(screen[0].get<double>() >= 1.0) ||
        !(screen[1].get<double>() >= 1.0) || screen[0].get<double>() > kMaxScreenPixels ||
        screen[1].get<double>() > kMaxScreenPixels)
        return line.fail("expected \"screen\" to be [width, height] in pixels, each from 1 to " +
                         std::to_string(static_cast<int>(kMaxScreenPixels)) + ", got " +
                         screen.dump().substr(0, 80));
    h.screen = Vec2(screen[0].get<float>(), screen[1].get<float>());
    if (const auto step = line.number("fixedDeltaTime", kMinFixedStep, kMaxFixedStep))
        h.fixedDeltaTime = static_cast<float>(*step);
    else
        return false;
    if (const auto start = line.count("startFrame", 0, kMaxRecordedFrames))
        h.startFrame = *start;
    else
        return false;
    const json& store = j["store"];
    if (!store.is_object() || store.size() > kMaxStoreKeys)
        return line.fail("expected \"store\" to be an object of at most " +
                         std::to_string(kMaxStoreKeys) + " keys, got " +
                         store.dump().substr(0, 80));
    for (const auto& [key, value] : store.items()) {
        if (key.empty() || key.size() > SettingsStore::kMaxKeyBytes)
            return line.fail("expected the store's keys to be names of 1 to " +
                             std::to_string(SettingsStore::kMaxKeyBytes) + " bytes");
        // The parser's signed and unsigned integers need separate comparisons. Read as int64_t,
        // the unsigned 18446744073709551615 would turn into -1 and pass; compared as uint64_t it
        // is refused.
        if (!value.is_number_integer() ||
            (value.is_number_unsigned()
                 ? value.get<uint64_t>() > INT32_MAX
                 : (value.get<int64_t>() < INT32_MIN || value.get<int64_t>() > INT32_MAX)))
            return line.fail("expected the store's \"" + key + "\" to be a 32-bit integer, got " +
                             value.dump().substr(0, 80));
        h.store.emplace_back(key, value.get<int>());
    }
    return true;
}

// Reads only the fields that the event's kind needs and ignores others on the line. A kind outside
// the three groups below carries nothing but its name.
bool readEvent(Line& line, InputEvent& e) {
    const std::string* name = line.string("e", 32);
    if (!name) return false;
    const auto kind = eventKind(*name);
    if (!kind) return line.fail("unknown event \"" + *name + "\"");
    e.kind = *kind;
    using K = InputEvent::Kind;
    if (*kind == K::PointerDown || *kind == K::PointerMove || *kind == K::PointerUp) {
        const auto x = line.number("x", -kMaxPointerPixels, kMaxPointerPixels);
        // y is read only once x is good, so the single test of y covers both, and *x can be used
        // after it.
        const auto y = x ? line.number("y", -kMaxPointerPixels, kMaxPointerPixels) : std::nullopt;
        if (!y) return false;
        e.position = {static_cast<float>(*x), static_cast<float>(*y)};
    }
    if (*kind == K::KeyDown || *kind == K::KeyUp) {
        const std::string* key = line.string("key", kMaxKeyNameBytes);
        if (!key) return false;
        e.key = *key;
    }
    if (*kind == K::Resize) {
        // Zero passes, so a replayed resize may carry an empty width or height.
        const auto w = line.integer("w", 0, kMaxResizePixels);
        const auto h = w ? line.integer("h", 0, kMaxResizePixels) : std::nullopt;
        if (!h) return false;
        e.width = static_cast<int>(*w);
        e.height = static_cast<int>(*h);
    }
    return true;
}

// A frame line; `lastSeen` is the frame of the line before (lines come in frame order).
bool readFrameLine(const json& j, Recording& r, uint64_t& lastSeen, std::string& why) {
    Line line(j, why);
    if (!j.contains("f")) return line.fail("expected a frame number \"f\"");
    // The lower bound is the last frame itself, so several lines may share a frame. After frame
    // 120 another 120 is accepted and 119 is refused.
    const auto f = line.count("f", lastSeen, kMaxRecordedFrames);
    if (!f) {
        // Assigns `why` directly, because fail() would keep the range message that count() has
        // just written.
        if (j["f"].is_number_unsigned() && j["f"].get<uint64_t>() < lastSeen)
            why = "frame " + j["f"].dump() + " after frame " + std::to_string(lastSeen) +
                  "; the lines of a recording come in frame order";
        return false;
    }
    lastSeen = *f;
    // "end" is not in this list: an end line has to carry one of the four as well.
    if (!j.contains("dt") && !j.contains("e") && !j.contains("digest") && !j.contains("request"))
        return line.fail("expected one of \"dt\", \"e\", \"digest\" or \"request\"");
    // Creates the frame at its first line and finds it again for later ones. Events and requests
    // are appended in line order, while a second "dt" or "digest" replaces the first.
    RecordedFrame& frame = r.frames[*f];
    r.lastFrame = std::max(r.lastFrame, *f);
    if (j.contains("dt")) {
        const auto dt = line.number("dt", 0.0, kMaxFrameSeconds);
        if (!dt) return false;
        frame.dt = static_cast<float>(*dt);
    }
    if (j.contains("e")) {
        InputEvent e;
        if (!readEvent(line, e)) return false;
        frame.events.push_back(std::move(e));
    }
    if (j.contains("digest")) {
        const std::string* d = line.string("digest", 16);
        if (!d) return false;
        if (!isDigest(*d))
            return line.fail("expected \"digest\" to be 16 hex digits, got \"" + *d + "\"");
        frame.digest = *d;
        // The time is read only beside a digest; a "t" on another line is ignored.
        if (j.contains("t")) {
            const auto t = line.number("t", 0.0, 1e9);
            if (!t) return false;
            frame.time = *t;
        }
    }
    if (j.contains("request")) {
        if (!recordedRequest(j["request"]))
            return line.fail(
                "expected \"request\" to be a driver request that a recording holds (click, "
                "call, or store with set), got " +
                j["request"].dump().substr(0, 80));
        // Kept as text, since Driver::serve takes the request as a string during the replay.
        frame.requests.push_back(j["request"].dump());
    }
    // "end": false is accepted and changes nothing.
    if (j.contains("end")) {
        bool end = false;
        if (!line.boolean("end", end)) return false;
        if (end) r.ended = true;
    }
    return true;
}

// Parses one line as a JSON object no deeper than kMaxNesting (a request is dumped again, and
// that recurses).
bool parseLine(std::string_view text, json& out) {
    // The flag stays set once any value is too deep. From then on the callback returns false, so
    // the parser discards values instead of building them.
    bool tooDeep = false;
    out = json::parse(
        text,
        [&](int depth, json::parse_event_t, json&) {
            if (depth > kMaxNesting) tooDeep = true;
            return !tooDeep;
        },
        false);
    // Exceptions are turned off by the false above, so bad syntax comes back as a discarded value.
    // A bare array or number does parse and is refused by the last test.
    return !tooDeep && !out.is_discarded() && out.is_object();
}

}  // namespace

std::optional<Recording> parseRecording(std::string_view text, const std::string& name,
                                        std::string& error) {
    Recording r;
    bool haveHeader = false;
    uint64_t lastSeen = 0;
    int lineNo = 0;
    // A newline at the very end does not start another line: "a\nb\n" gives two. A blank line in
    // between is a line, and fails as not being a JSON object.
    for (size_t start = 0; start < text.size();) {
        ++lineNo;
        const size_t newline = text.find('\n', start);
        const bool last = newline == std::string_view::npos;
        const std::string_view body =
            text.substr(start, last ? text.size() - start : newline - start);
        start = last ? text.size() : newline + 1;
        const std::string where = name + ":" + std::to_string(lineNo) + ": ";
        // Tested before parsing, so that even a blank line after the end is refused.
        if (r.ended) {
            error = where + "a line after the end line";
            return std::nullopt;
        }
        if (body.size() > kMaxRecordingLineBytes) {
            error =
                where + "a line longer than " + std::to_string(kMaxRecordingLineBytes) + " bytes";
            return std::nullopt;
        }
        json line;
        if (!parseLine(body, line)) {
            // A last line without its newline is a write cut short (a full disk, a kill): what
            // came before it still replays.
            if (last && haveHeader) {
                r.warning = where + "the last line is cut short; replaying up to line " +
                            std::to_string(lineNo - 1);
                break;
            }
            error = where + "not a JSON object";
            return std::nullopt;
        }
        std::string why;
        const bool ok =
            haveHeader ? readFrameLine(line, r, lastSeen, why) : readHeader(line, r.header, why);
        if (!ok) {
            error = where + why;
            return std::nullopt;
        }
        if (!haveHeader) {
            haveHeader = true;
            // Frame lines may not go below the start frame. A recording with only a header ends up
            // with lastFrame equal to startFrame, so nothing is played.
            lastSeen = r.lastFrame = r.header.startFrame;
        }
    }
    // Reached only for empty text, because a first line either becomes the header or ends the
    // parse.
    if (!haveHeader) {
        error = name + ": empty recording";
        return std::nullopt;
    }
    return r;
}

std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& error) {
    // Non-blocking, so that a FIFO is refused rather than waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = file.string() + ": cannot read the recording: " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    std::string problem;
    // Asks the open descriptor and not the path, so the file that is checked is the one that is
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxRecordingBytes) {
        problem = "larger than " + std::to_string(kMaxRecordingBytes >> 20) + " MiB";
    } else {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // read() may return fewer bytes than asked for, so it is repeated until the size found
        // above is reached. A signal only causes another try.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::string("cannot read it: ") + std::strerror(errno);
                break;
            }
            // The file became shorter after fstat; the resize below drops the part that was not
            // filled.
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    // The problem is held until here so that the descriptor is closed on every path.
    if (!problem.empty()) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return parseRecording(text, file.string(), error);
}

ReplayOutcome replayFrames(World& world, Driver& driver, const Recording& recording,
                           const std::function<bool(float dt)>& shown) {
    ReplayOutcome out;
    const uint64_t start = recording.header.startFrame;
    auto serve = [&](const RecordedFrame& r) {
        for (const std::string& request : r.requests) driver.serve(request);
    };
    // The world already stands at the start frame, so that frame is not played again. Only its
    // requests are served, as they come after it.
    if (auto it = recording.frames.find(start); it != recording.frames.end()) serve(it->second);
    // A step stays in force until a frame gives another: with dt 0.02 at frame 5 and none at frame
    // 6, both run at 0.02.
    float dt = 1.0f / 60.0f;
    // Frames without a line are played too. From start frame 100 to last frame 103, frames 101,
    // 102 and 103 run.
    for (uint64_t f = start + 1; f <= recording.lastFrame; ++f) {
        const auto it = recording.frames.find(f);
        const RecordedFrame* r = it == recording.frames.end() ? nullptr : &it->second;
        if (r && r->dt) dt = *r->dt;
        if (r)
            for (const InputEvent& e : r->events) world.input().push(e);
        world.frame(dt);
        ++out.frames;
        if (r && r->digest) {
            // Sixteen hex digits and the terminating zero. The digest is taken after the frame but
            // before its requests, so what a request changes can first show in a later frame's
            // digest.
            char now[17];
            std::snprintf(now, sizeof now, "%016" PRIx64, stateDigest(world));
            if (*r->digest != now) {
                // Stops at the first difference. out.frames already counts this frame, out.checked
                // does not, and `shown` is not called for it.
                out.differsAt = f;
                out.digest = now;
                out.recorded = *r->digest;
                return out;
            }
            ++out.checked;
        }
        if (r) serve(*r);
        // An empty std::function throws when called, so it is tested first.
        if (shown && !shown(dt)) break;
    }
    return out;
}

}  // namespace th
