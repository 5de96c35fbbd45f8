#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/app.h"
#include "game/game_types.h"
#include "platform/scenefile/scene_file.h"
#include "platform/ui/ui.h"

namespace th {

const char* usage() {
    return "usage: tenheap [options]\n"
           "  --scene FILE        scene file to load (default: assets/scenes/game.json)\n"
           "  --save-dir DIR      folder of the progress store and analytics log\n"
           "                      (else $TENHEAP_SAVE_DIR, $XDG_DATA_HOME/tenheap, ~/.local/share/tenheap)\n"
           "  --seed N            seed of the random source (default 1)\n"
           "  --window            open a window (default when a display is there)\n"
           "  --headless          run without a window\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of game time\n"
           "  --script FILE       scripted pointer and key input (text or JSON)\n"
           "  --screenshot FILE   write a PNG of the last frame (window or offscreen rendering)\n"
           "  --play-level N      headless: play level N with a scripted pointer and report\n"
           "  --drive             automation driver: JSON requests on stdin, answers on stdout\n"
           "  --verbose           print the debug log on stderr (and draw the debug lines)\n"
           "  --timings           print frame timings at exit\n"
           "  --help              this text\n";
}

namespace {

template <class T>
bool parseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

std::optional<AppOptions> parseOptions(int argc, char** argv, std::string& error) {
    AppOptions o;
    o.scene = std::filesystem::path(TENHEAP_ASSETS_DIR) / "scenes" / "game.json";
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = flag + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--window") {
            o.window = true;
        } else if (flag == "--headless") {
            o.window = false;
        } else if (flag == "--drive") {
            o.drive = true;
        } else if (flag == "--verbose") {
            o.verbose = true;
        } else if (flag == "--timings") {
            o.timings = true;
        } else if (flag == "--scene" || flag == "--save-dir" || flag == "--script" || flag == "--screenshot") {
            const char* v = value("a path");
            if (!v) return std::nullopt;
            if (!*v) {
                error = flag + " needs a non-empty path";
                return std::nullopt;
            }
            if (flag == "--scene") o.scene = v;
            if (flag == "--save-dir") o.saveDir = v;
            if (flag == "--script") o.script = v;
            if (flag == "--screenshot") o.screenshot = v;
        } else if (flag == "--seed") {
            const char* v = value("a non-negative integer");
            if (!v) return std::nullopt;
            if (!parseNumber(v, o.seed)) {
                error = "--seed expects a non-negative integer, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
        } else if (flag == "--frames" || flag == "--play-level") {
            const char* v = value("a non-negative integer");
            if (!v) return std::nullopt;
            int n = 0;
            if (!parseNumber(v, n) || n < 0) {
                error = flag + " expects a non-negative integer, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            (flag == "--frames" ? o.frames : o.playLevel) = n;
        } else if (flag == "--seconds") {
            const char* v = value("a number of seconds");
            if (!v) return std::nullopt;
            char* end = nullptr;
            const float s = std::strtof(v, &end);
            if (end == v || *end || !(s >= 0.0f) || s > 1e7f) {
                error = "--seconds expects a non-negative number, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seconds = s;
        } else {
            error = "unknown option \"" + flag + "\" (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<World> makeWorld(const AppOptions& options) {
    WorldOptions wo;
    wo.seed = options.seed;
    auto world = std::make_unique<World>(wo);
    Log& log = world->log();
    log.echo = options.verbose;
    // Warnings (progress that cannot be saved, a save file set aside) reach stderr in every mode.
    log.echoWarnings = true;
    registerGameTypes(world->types());
    const auto folder = defaultSaveFolder(options.saveDir.empty() ? nullptr : options.saveDir.c_str());
    world->setStore(std::make_unique<SettingsStore>(SettingsStore::open(folder, log)));
    if (world->store().persistent())
        world->setAnalytics(std::make_unique<JsonLinesAnalytics>(folder / "analytics.jsonl", log));
    if (!loadScene(*world, options.scene)) {
        for (const std::string& line : log.since(0))
            if (!options.verbose) std::fprintf(stderr, "%s\n", line.c_str());
        return nullptr;
    }
    return world;
}

int runHeadless(World& world, const AppOptions& options) {
    std::optional<ScriptedInput> script;
    if (!options.script.empty()) {
        script = ScriptedInput::load(options.script, world.log());
        if (!script) {
            std::fprintf(stderr, "%s\n", world.log().since(world.log().cursor() - 1).back().c_str());
            return 2;
        }
        world.input().setSource(&*script);
    }
    // Scripted presses reach the widgets first, as in the window.
    const UiHitTester hitTester(world);
    world.setPointerBlocker(&hitTester);
    const float dt = 1.0f / 60.0f;
    // Without a limit, a headless run plays until the script is over (or one minute without one).
    const float seconds = options.seconds >= 0 ? options.seconds : (options.frames >= 0 ? 1e30f : 60.0f);
    if (!script && options.seconds < 0 && options.frames < 0)
        std::fprintf(stderr,
                     "tenheap: running headless for %.0f s of game time "
                     "(--window to force a window, --help for the options)\n",
                     seconds);
    for (int n = 0; (options.frames < 0 || n < options.frames) && world.time().time < seconds - 1e-9; ++n) {
        world.frame(dt);
        if (world.input().quitRequested()) break;
        if (script && script->finished() && options.frames < 0 && options.seconds < 0) break;
    }
    world.setPointerBlocker(nullptr);
    std::fprintf(stderr, "ran %llu frames, %.2f s of game time\n",
                 static_cast<unsigned long long>(world.time().frameCount), world.time().time);
    return 0;
}

}  // namespace th

int main(int argc, char** argv) {
    using namespace th;
    std::string error;
    const auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tenheap: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usage(), stdout);
        return 0;
    }
    auto world = makeWorld(*options);
    if (!world) return 1;
    if (options->drive) return runDrive(*world, *options);
    if (options->playLevel >= 0) return runPlay(*world, *options);
    const bool window = options->window.value_or(displayAvailable());
    if (window || !options->screenshot.empty()) return runWindow(*world, *options);
    return runHeadless(*world, *options);
}
