/*
 * Writes a session to a file as one JSON object per line, and computes the digests by which a
 * replay is compared with it. A SessionRecorder is opened first; begin() then writes the header,
 * frame() and request() add what happened, and finish() adds the closing digest and closes the
 * file. Before begin() the last three do nothing. Their lines all go through write(), which stays
 * silent after its first failure. The state and scene digests share one hash.
 * recordTargetProblem() has to run before open(), because opening empties the file.
 */
#include "apps/session_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"

namespace th {

namespace {

using nlohmann::json;

// A running 64-bit hash: each byte is XORed in and the result multiplied, with unsigned
// wrap-around. Order counts, so the same values fed in another order give another digest.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the bytes of `v` as they lie in memory, so 0.0f and -0.0f differ. Use it only for
    // types without padding or pointers, whose bytes can vary between equal runs.
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    // The length goes in first so that neighbouring texts cannot run together: "ab", "c" and "a",
    // "bc" give different digests.
    void text(std::string_view s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
};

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

// A kind without a row in kEventNames is written as "?", which eventKind() cannot turn back, so a
// new kind needs a row there.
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
        // An inactive object counts by its id and flag alone; a change to its transform or text
        // shows in the digest only once it is active.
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

std::string hexDigest(uint64_t v) {
    // Room for 16 digits and the terminating zero. Leading zeros are kept, so 255 becomes
    // 00000000000000ff and digests can be compared as strings.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

std::optional<uint64_t> sceneFileDigest(const std::filesystem::path& scene) {
    std::vector<SceneFileText> files;
    std::string error;
    if (!readSceneFiles(scene, files, error)) return std::nullopt;
    Fnv f;
    // The texts alone are hashed, not the paths, so the same files in another folder give the same
    // digest.
    for (const SceneFileText& file : files) f.text(file.text);
    return f.h;
}

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

// stat() follows symbolic links, so a link and its target share an id. There is none for a file
// that does not exist yet.
std::optional<FileId> fileId(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// weakly_canonical resolves the part of the path that exists and keeps the rest, so it also serves
// files not yet created. On an error the path is only made absolute and tidied as text.
std::filesystem::path canonicalPath(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return ec ? std::filesystem::absolute(p, ec).lexically_normal() : c;
}

}  // namespace

std::vector<std::string> recordsSet(World& world,
                                    const std::vector<std::pair<std::string, int>>& before) {
    const std::map<std::string, int> was(before.begin(), before.end());
    std::map<std::string, std::map<std::string, int>> fields;
    std::set<std::string> changed;
    const std::string prefix = "Record.";
    for (const auto& [key, value] : world.store().all()) {
        // The last dot parts name from field: "Record.daily.Score" has it at 12, which gives
        // "daily" and "Score". "Record.Score" has it at 6, inside the prefix, and is skipped for
        // want of a name.
        const size_t dot = key.rfind('.');
        if (key.rfind(prefix, 0) != 0 || dot <= prefix.size()) continue;
        const std::string name = key.substr(prefix.size(), dot - prefix.size());
        // Unchanged fields are gathered too, because one changed field puts the whole record on
        // its line.
        fields[name][key.substr(dot + 1)] = value;
        const auto it = was.find(key);
        if (it == was.end() || it->second != value) changed.insert(name);
    }
    std::vector<std::string> lines;
    for (const std::string& name : changed) {
        auto& f = fields[name];
        char digest[16];
        // A field the store lacks reads as 0 through operator[]. The cast shows a negative stored
        // digest as its bit pattern: -1 gives ffffffff.
        std::snprintf(digest, sizeof digest, "%08x", static_cast<unsigned>(f["Digest"]));
        lines.push_back("record " + name + ": level " + std::to_string(f["Level"]) + ", score " +
                        std::to_string(f["Score"]) + ", tenths " + std::to_string(f["Tenths"]) +
                        ", seed " + std::to_string(f["Seed"]) + ", date " +
                        std::to_string(f["Date"]) + ", digest " + digest);
    }
    return lines;
}

std::string recordTargetProblem(const std::filesystem::path& record, const AppOptions& options) {
    std::vector<std::pair<std::filesystem::path, std::string>> used;
    const std::filesystem::path folder =
        defaultSaveFolder(options.saveDir.empty() ? nullptr : options.saveDir.c_str());
    for (const char* name : {"progress.sqlite", "progress.sqlite-wal", "progress.sqlite-shm",
                             "progress.sqlite-journal", "progress.lock"})
        used.emplace_back(folder / name, "the progress store");
    used.emplace_back(folder / "analytics.jsonl", "the analytics log");
    std::vector<SceneFileText> scenes;
    std::string error;
    // The result is not needed: if reading fails, the scene file itself is still added below.
    readSceneFiles(options.scene, scenes, error);
    used.emplace_back(options.scene, "the scene");
    for (const SceneFileText& f : scenes) used.emplace_back(f.file, "the scene");
    if (!options.script.empty()) used.emplace_back(options.script, "the script");
    if (!options.screenshot.empty()) used.emplace_back(options.screenshot, "the screenshot");
    const auto id = fileId(record);
    const std::filesystem::path path = canonicalPath(record);
    for (const auto& [file, what] : used) {
        const auto other = fileId(file);
        // The ids catch hard links and other spellings of an existing file; the paths catch a file
        // that is not there yet, such as a journal.
        if ((id && other && id->dev == other->dev && id->ino == other->ino) ||
            canonicalPath(file) == path)
            return "--record: " + record.string() + " is " + what +
                   (file == record ? std::string() : " (" + file.string() + ")") +
                   "; recording there would overwrite it";
    }
    return {};
}

SessionRecorder::~SessionRecorder() {
    if (fd_ >= 0) ::close(fd_);
}

bool SessionRecorder::open(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "--record: cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SessionRecorder::write(const std::string& line) {
    if (failed_ || fd_ < 0) return;
    const std::string text = line + '\n';
    // write() may take only part of the line, so the loop goes on from `done`; a call interrupted
    // by a signal is tried again.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            // No world is known before begin(), and then there is no log to warn in.
            if (world_)
                world_->log().warn("--record: cannot write " + file_.string() + ": " + why +
                                       "; the recording ends at frame " +
                                       std::to_string(world_->time().frameCount),
                                   "Recording stopped: " + why);
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void SessionRecorder::begin(World& world, const AppOptions& o, std::string_view mode) {
    json store = json::object();
    for (const auto& [key, value] : world.store().all()) store[key] = value;
    json options = json::object();
    // Negative numbers and empty paths mean that an option was not given; such options are left
    // out of the header.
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
                   {"sceneDigest", hexDigest(sceneFileDigest(o.scene).value_or(0))},
                   {"options", options},
                   {"uiHitTest", world.pointerBlocker() != nullptr},
                   {"screen", {world.screenSize().x, world.screenSize().y}},
                   {"fixedDeltaTime", world.time().fixedDeltaTime},
                   {"startFrame", world.time().frameCount},
                   {"store", store}};
    // Set before the header is written, so that a failure there already reaches the log.
    world_ = &world;
    write(header.dump());
    begun_ = true;
    // The first digest is due at the next whole second: a session begun at 3.2 s stores 3 and
    // writes one at 4 s.
    lastSecond_ = static_cast<int64_t>(world.time().time);
}

void SessionRecorder::frame(World& world) {
    if (!begun_) return;
    const uint64_t f = world.time().frameCount;
    const float dt = world.time().deltaTime;
    // lastDt_ starts at -1, so the first frame normally writes its length; later frames do so only
    // on a change.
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
    // The small addend keeps rounding in the summed time from delaying a digest by a frame:
    // 2.9999999999 counts as second 3. A frame that crosses several seconds writes one digest.
    const auto second = static_cast<int64_t>(world.time().time + 1e-9);
    if (second > lastSecond_) {
        lastSecond_ = second;
        write(json{{"f", f}, {"t", world.time().time}, {"digest", hexDigest(stateDigest(world))}}
                  .dump());
    }
}

void SessionRecorder::request(World& world, std::string_view line) {
    if (!begun_) return;
    // With exceptions turned off, a line that is not JSON comes back as discarded and is not
    // recorded.
    const json request = json::parse(line, nullptr, false);
    if (request.is_discarded()) return;
    write(json{{"f", world.time().frameCount}, {"request", request}}.dump());
}

bool SessionRecorder::finish(World& world) {
    if (!begun_) return true;
    write(json{{"f", world.time().frameCount},
               {"t", world.time().time},
               {"digest", hexDigest(stateDigest(world))},
               {"end", true}}
              .dump());
    // close() can report an error that no write() did, so its result counts as well.
    if (failed_ || ::close(fd_) != 0) {
        fd_ = -1;
        std::fprintf(stderr, "tenheap: --record: could not write all of %s\n", file_.c_str());
        return false;
    }
    // Keeps the destructor from closing the descriptor again, and write() from using it.
    fd_ = -1;
    return true;
}

}  // namespace th
