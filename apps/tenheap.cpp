/*
 * Reads the options, then builds a world and runs one mode on it. main settles help, version,
 * replay and verify first, as these return without a recorder. Otherwise it opens the recorder if
 * asked, picks the window, drive, play or headless mode, and finishes the recording afterwards.
 * The mode's status becomes the exit status; a failed finish or a caught signal replaces it only
 * while it is zero.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/app.h"
#include "apps/session_record.h"
#include "apps/stop_signal.h"
#include "game/game_world.h"

namespace th {

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

std::unique_ptr<World> makeWorld(const AppOptions& options) {
    GameWorldSetup setup;
    setup.world.seed = options.seed;
    setup.scene = options.scene;
    setup.echo = options.verbose;
    // Holds `options` by reference, so the setup must not be used after the options are gone.
    setup.prepare = [&options](World& world) {
        Log& log = world.log();
        // Warnings (progress that cannot be saved, a save file set aside) reach stderr in every
        // mode.
        log.echoWarnings = true;
        const auto folder =
            defaultSaveFolder(options.saveDir.empty() ? nullptr : options.saveDir.c_str());
        world.setStore(std::make_unique<SettingsStore>(SettingsStore::open(folder, log)));
        // Analytics share the save folder and are set up only when the store there is persistent.
        if (world.store().persistent())
            world.setAnalytics(
                std::make_unique<JsonLinesAnalytics>(folder / "analytics.jsonl", log));
    };
    return makeGameWorld(setup);
}

int runHeadless(World& world, const AppOptions& options, SessionRecorder* recorder) {
    std::optional<ScriptedInput> script;
    if (!options.script.empty()) {
        script = ScriptedInput::load(options.script, world.log());
        if (!script) {
            std::fprintf(stderr, "%s\n",
                         world.log().since(world.log().cursor() - 1).back().c_str());
            return 2;
        }
        world.input().setSource(&*script);
    }
    const float dt = 1.0f / 60.0f;
    // Without a limit, a headless run plays until the script is over (or one minute without one).
    const float seconds =
        options.seconds >= 0 ? options.seconds : (options.frames >= 0 ? 1e30f : 60.0f);
    if (!script && options.seconds < 0 && options.frames < 0)
        std::fprintf(stderr,
                     "tenheap: running headless for %.0f s of game time "
                     "(--window to force a window, --help for the options)\n",
                     seconds);
    if (recorder) recorder->begin(world, options, "headless");
    // The margin makes a game time within a billionth of a second of the limit count as reached.
    for (int n = 0; (options.frames < 0 || n < options.frames) &&
                    world.time().time < seconds - 1e-9 && !stopRequested();
         ++n) {
        world.frame(dt);
        // Recorded before the checks that leave the loop, so the last frame played is in the
        // recording too.
        if (recorder) recorder->frame(world);
        if (world.input().quitRequested()) break;
        // A finished script ends the run only if neither limit was given.
        if (script && script->finished() && options.frames < 0 && options.seconds < 0) break;
    }
    std::fprintf(stderr, "ran %llu frames, %.2f s of game time\n",
                 static_cast<unsigned long long>(world.time().frameCount), world.time().time);
    return 0;
}

}  // namespace th

int main(int argc, char** argv) {
    using namespace th;
    std::string error, help;
    const auto options = parseOptions(argc, argv, error, &help);
    if (!options) {
        std::fprintf(stderr, "tenheap: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    if (!options->version.empty()) {
        std::printf("%s\n", options->version.c_str());
        return 0;
    }
    if (!options->replay.empty()) return runReplay(*options);
    if (options->verify) return runVerify(*options);
    std::unique_ptr<SessionRecorder> recorder;
    if (!options->record.empty()) {
        // Before anything is opened: the recorder truncates its file.
        if (const std::string clash = recordTargetProblem(options->record, *options);
            !clash.empty()) {
            std::fprintf(stderr, "tenheap: %s\n", clash.c_str());
            return 2;
        }
        recorder = std::make_unique<SessionRecorder>();
        if (!recorder->open(options->record, error)) {
            std::fprintf(stderr, "tenheap: %s\n", error.c_str());
            return 2;
        }
    }
    std::unique_ptr<World> world;
    int status = 0;
    // Drive and play modes go without the window. Otherwise an explicit window option decides,
    // then whether a display is there; a screenshot asks for the window regardless.
    if (!options->drive && options->playLevel < 0 &&
        (options->window.value_or(displayAvailable()) || !options->screenshot.empty())) {
        status = runWindow(*options, recorder.get(), world);
        // Without a world there is nothing for finish() or the message below to read.
        if (!world) return status;
    } else {
        // The window turns these signals into a closed window itself.
        if (recorder) catchStopSignals();
        world = makeWorld(*options);
        if (!world) return 1;
        if (options->drive) {
            status = runDrive(*world, *options, recorder.get());
        } else if (options->playLevel >= 0) {
            status = runPlay(*world, *options, recorder.get());
        } else {
            status = runHeadless(*world, *options, recorder.get());
        }
    }
    // finish() comes before the status test, so the recording is closed even when the mode failed.
    if (recorder && !recorder->finish(*world) && status == 0) status = 1;
    if (stopRequested()) {
        std::fprintf(stderr, "tenheap: stopped by %s at frame %llu\n", stopSignalName(),
                     static_cast<unsigned long long>(world->time().frameCount));
        // The shell convention for a process ended by a signal: SIGTERM is 15, so the status is
        // 143.
        if (status == 0) status = 128 + stopSignalNumber();
    }
    return status;
}
