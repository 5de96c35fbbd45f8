#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <memory>

#include "apps/app.h"
#include "apps/session_record.h"
#include "platform/driver/driver.h"
#include "platform/driver/recording_tee.h"

namespace th {

int runDrive(World& world, const AppOptions& options, SessionRecorder* recorder) {
    if (!options.script.empty() || !options.screenshot.empty() || options.frames >= 0 ||
        options.seconds >= 0)
        std::fprintf(
            stderr,
            "tenheap: --script, --screenshot, --frames and --seconds are ignored with --drive\n");

    // Answers get standard output to themselves: whatever else writes there goes to stderr.
    std::fflush(stdout);
    const int answerFd = dup(STDOUT_FILENO);
    std::FILE* answers = answerFd >= 0 ? fdopen(answerFd, "w") : nullptr;
    if (!answers || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("tenheap: --drive cannot set up standard output");
        return 1;
    }
    // A client that goes away ends the session through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // Record the analytics events for the driver and still write them where the game does.
    std::unique_ptr<Analytics> file;
    if (world.store().persistent())
        file = std::make_unique<JsonLinesAnalytics>(
            world.store().file().parent_path() / "analytics.jsonl", world.log());
    world.setAnalytics(std::make_unique<TeeAnalytics>(std::move(file)));

    int status = 0;
    if (options.window.value_or(false)) {
        status = runDriveWindow(world, answers, recorder, options);
    } else {
        DriverHooks hooks;
        if (recorder) {
            recorder->begin(world, options, "drive");
            hooks.frame = [&](float dt) {
                world.frame(dt);
                recorder->frame(world);
            };
        }
        Driver driver(world, hooks);
        if (recorder)
            driver.onChange([&](std::string_view line) { recorder->request(world, line); });
        serveLines(driver, stdin, answers);
    }
    std::fclose(answers);
    return status;
}

}  // namespace th
