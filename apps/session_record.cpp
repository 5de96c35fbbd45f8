#include "apps/session_record.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "platform/ui/ui.h"

namespace th {

namespace {

using nlohmann::json;

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void text(std::string_view s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
};

std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

void digestFile(const std::filesystem::path& file, Fnv& f, std::set<std::filesystem::path>& seen) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(file, ec);
    if (!seen.insert(canonical).second) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    f.text(s);
    static const std::regex include(R"re("include"\s*:\s*\[([^\]]*)\])re");
    static const std::regex name(R"re("([^"]+)")re");
    std::smatch m;
    if (!std::regex_search(s, m, include)) return;
    const std::string list = m[1];
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name);
         it != std::sregex_iterator(); ++it)
        digestFile(file.parent_path() / (*it)[1].str(), f, seen);
}

// One name per kind of input event, as recordings write them.
constexpr std::pair<InputEvent::Kind, const char*> kEventNames[] = {
    {InputEvent::Kind::PointerDown, "down"},
    {InputEvent::Kind::PointerMove, "move"},
    {InputEvent::Kind::PointerUp, "up"},
    {InputEvent::Kind::KeyDown, "keydown"},
    {InputEvent::Kind::KeyUp, "keyup"},
    {InputEvent::Kind::FocusLost, "focuslost"},
    {InputEvent::Kind::FocusGained, "focusgained"},
    {InputEvent::Kind::Background, "background"},
    {InputEvent::Kind::Foreground, "foreground"},
    {InputEvent::Kind::Quit, "quit"},
    {InputEvent::Kind::Resize, "resize"}};

}  // namespace

const char* eventName(InputEvent::Kind kind) {
    for (const auto& [k, name] : kEventNames)
        if (k == kind) return name;
    return "?";
}

std::optional<InputEvent::Kind> eventKind(std::string_view name) {
    for (const auto& [k, n] : kEventNames)
        if (name == n) return k;
    return std::nullopt;
}

uint64_t stateDigest(World& world) {
    Fnv f;
    world.scene().visit([&](Object& o) {
        const bool active = o.activeInHierarchy();
        f.value(o.id());
        f.value(active);
        if (!active) return;
        const Vec3 p = o.position(), s = o.lossyScale();
        const Quat q = o.rotation();
        f.value(p);
        f.value(q);
        f.value(s);
        if (const Text* t = o.get<Text>()) f.text(t->text);
        if (const WorldText* t = o.get<WorldText>()) f.text(t->text);
    });
    for (const auto& [key, value] : world.store().all()) {
        f.text(key);
        f.value(value);
    }
    return f.h;
}

uint64_t sceneFileDigest(const std::filesystem::path& scene) {
    Fnv f;
    std::set<std::filesystem::path> seen;
    digestFile(scene, f, seen);
    return f.h;
}

bool SessionRecorder::open(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "--record: cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SessionRecorder::write(const std::string& line) {
    out_ << line << '\n';
}

void SessionRecorder::begin(World& world, const AppOptions& o, std::string_view mode) {
    json store = json::object();
    for (const auto& [key, value] : world.store().all()) store[key] = value;
    json options = json::object();
    if (o.playLevel >= 0) options["playLevel"] = o.playLevel;
    if (o.playLevel >= 0 && !o.paces.empty()) options["pace"] = o.paces.front();
    if (o.frames >= 0) options["frames"] = o.frames;
    if (o.seconds >= 0) options["seconds"] = o.seconds;
    if (!o.script.empty()) options["script"] = o.script.string();
    json header = {{"format", "tenheap-session"},
                   {"version", kReplayVersion},
                   {"tenheap", TENHEAP_VERSION},
                   {"mode", mode},
                   {"seed", o.seed},
                   {"scene", std::filesystem::absolute(o.scene).string()},
                   {"sceneDigest", hex(sceneFileDigest(o.scene))},
                   {"options", options},
                   {"uiHitTest", world.pointerBlocker() != nullptr},
                   {"screen", {world.screenSize().x, world.screenSize().y}},
                   {"fixedDeltaTime", world.time().fixedDeltaTime},
                   {"startFrame", world.time().frameCount},
                   {"store", store}};
    write(header.dump());
    begun_ = true;
    lastSecond_ = static_cast<int64_t>(world.time().time);
}

void SessionRecorder::frame(World& world) {
    if (!begun_) return;
    const uint64_t f = world.time().frameCount;
    const float dt = world.time().deltaTime;
    if (dt != lastDt_) {
        write(json{{"f", f}, {"dt", dt}}.dump());
        lastDt_ = dt;
    }
    for (const InputEvent& e : world.input().frameEvents()) {
        json line = {{"f", f}, {"e", eventName(e.kind)}};
        using K = InputEvent::Kind;
        if (e.kind == K::PointerDown || e.kind == K::PointerMove || e.kind == K::PointerUp) {
            line["x"] = e.position.x;
            line["y"] = e.position.y;
        }
        if (e.kind == K::KeyDown || e.kind == K::KeyUp) line["key"] = e.key;
        if (e.kind == K::Resize) {
            line["w"] = e.width;
            line["h"] = e.height;
        }
        write(line.dump());
    }
    const auto second = static_cast<int64_t>(world.time().time + 1e-9);
    if (second > lastSecond_) {
        lastSecond_ = second;
        write(json{{"f", f}, {"t", world.time().time}, {"digest", hex(stateDigest(world))}}.dump());
    }
}

void SessionRecorder::request(World& world, std::string_view line) {
    if (!begun_) return;
    const json request = json::parse(line, nullptr, false);
    if (request.is_discarded()) return;
    write(json{{"f", world.time().frameCount}, {"request", request}}.dump());
}

bool SessionRecorder::finish(World& world) {
    if (!begun_) return true;
    write(json{{"f", world.time().frameCount},
               {"t", world.time().time},
               {"digest", hex(stateDigest(world))},
               {"end", true}}
              .dump());
    out_.flush();
    if (!out_) {
        std::fprintf(stderr, "tenheap: --record: could not write all of %s\n", file_.c_str());
        return false;
    }
    return true;
}

}  // namespace th
