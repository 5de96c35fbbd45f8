// --play-level N: the bot plays one level headless, the way a player would (apps/level_run.h),
// and prints one line per event on stdout: what it placed, each merge with its multiplier and
// payout, and the end (cleared with the seconds left, or the time up). After the win it presses
// "next". The player's saved progress and the analytics log are left alone.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "apps/app.h"
#include "apps/level_run.h"
#include "apps/session_record.h"
#include "game/level/level_settings.h"

namespace th {

int runPlay(World& world, const AppOptions& options, SessionRecorder* recorder) {
    // A level the scene does not define is said before any play, not after seconds of it.
    for (Component* c : world.scene().componentsOfType(LevelSettings::Type()))
        if (const int count = static_cast<LevelSettings*>(c)->levelCount();
            options.playLevel >= count) {
            std::fprintf(stderr,
                         "tenheap: --play-level: level %d has no definition (the scene defines 0 "
                         "to %d)\n",
                         options.playLevel, count - 1);
            return 2;
        }
    LevelRunOptions run;
    run.pace = *BotPace::preset(options.paces.front());
    run.seed = options.seed;
    run.pressNext = true;
    run.recorder = recorder;
    run.say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    preparePlay(world, options.playLevel);
    const std::vector<std::pair<std::string, int>> before = world.store().all();
    if (recorder) recorder->begin(world, options, "play-level");
    std::printf("the bot plays at the %s pace: %.1f pieces per second, %.2f s reaction\n",
                run.pace.name.c_str(), run.pace.piecesPerSecond, run.pace.reactionDelay);
    const LevelResult r = playLevel(world, options.playLevel, run);
    if (!r.problem.empty()) {
        std::printf("%7.2f s  stopped: %s\n", world.time().time, r.problem.c_str());
        return 1;
    }
    for (const std::string& line : recordsSet(world, before)) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace th
