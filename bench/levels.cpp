// Level starts on the game scene: the cost of starting one level (the play button's work: slot
// reset, clock, spawn of every group), and whole rounds through levels 1 to 100, each started,
// dropped, played for a second and left for the main menu, with the memory held after each
// round (no growth expected: a left level leaves nothing behind). Then the headless play speed
// of the largest level, in simulated seconds per wall second: played by the bot at the typical
// pace, and the same heap left alone (what the frame loop and physics cost without play).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench/game_world.h"
#include "game/bot/bot.h"
#include "game/flow/ui_manager.h"
#include "game/level/timer.h"
#include "platform/world/world.h"

namespace {

using namespace th;

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60;
constexpr float kPlayTime = 2.0f;   // the drop comes at 0.9 s, then a second of play
constexpr float kLeaveTime = 1.1f;  // back at the origin, loading cover gone, level destroyed

double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Bytes handed out by malloc and not yet freed: growth here is memory the game keeps.
double heapInUseMB() {
    return static_cast<double>(mallinfo2().uordblks) / 1048576.0;
}

double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

struct Game {
    std::unique_ptr<World> world = bench::gameWorld();
    UIManager* ui = nullptr;

    Game() {
        if (!world) return;
        auto flows = world->scene().componentsOfType(UIManager::Type());
        if (!flows.empty()) ui = static_cast<UIManager*>(flows[0]);
        world->frame(kFrame);
    }

    // Shows `level` on the main menu; the next HideMainMenu starts it.
    void choose(int level) {
        world->store().setInt("Level", level);
        world->frame(kFrame);
    }

    void playAndLeave() {
        world->run(kPlayTime, kFrame);
        ui->ShowMainMenu();
        world->run(kLeaveTime, kFrame);
    }
};

int nextLevel(int level) {
    level = level % UIManager::kLastLevel + 1;
    return level == 3 ? 4 : level;  // the second tutorial starts no definition
}

void BM_LevelStart(benchmark::State& state) {
    Game g;
    if (!g.ui) {
        state.SkipWithError("game.json did not load");
        return;
    }
    int level = 0;
    size_t pieces = 0;
    double slowest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        level = nextLevel(level);
        g.choose(level);
        state.ResumeTiming();
        const auto begin = Clock::now();
        g.ui->HideMainMenu();
        slowest = std::max(slowest,
                           std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        state.PauseTiming();
        pieces += g.world->scene().findAllWithTag("Number").size();
        g.playAndLeave();
        state.ResumeTiming();
    }
    state.counters["pieces_per_start"] =
        benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kAvgIterations);
    state.counters["slowest_start_ms"] = slowest;
}
BENCHMARK(BM_LevelStart)->Unit(benchmark::kMillisecond)->Iterations(198);

// One iteration: levels 1 to 100 in turn (3 is the hand-made tutorial), each played and left.
void BM_HundredLevels(benchmark::State& state) {
    Game g;
    if (!g.ui) {
        state.SkipWithError("game.json did not load");
        return;
    }
    const size_t objects = g.world->scene().objectCount();
    const double before = residentMB();
    double afterFirst = 0.0, heapAfterFirst = 0.0, heapAfterSecond = 0.0;
    int rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int level = 1; level <= UIManager::kLastLevel; ++level) {
            g.choose(level);
            g.ui->HideMainMenu();
            g.playAndLeave();
        }
        if (++rounds == 1) {
            afterFirst = residentMB();
            heapAfterFirst = heapInUseMB();
        }
        if (rounds == 2) heapAfterSecond = heapInUseMB();
    }
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["ms_per_level"] = wall / (UIManager::kLastLevel * static_cast<double>(rounds));
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_round1_MB"] = afterFirst;
    state.counters["rss_after_last_MB"] = residentMB();
    state.counters["peak_rss_MB"] = peakMB();
    // Containers settle at the largest level's size during the first rounds.
    state.counters["heap_growth_round1_to_2_KB"] = (heapAfterSecond - heapAfterFirst) * 1024.0;
    state.counters["heap_growth_round2_to_last_KB"] = (heapInUseMB() - heapAfterSecond) * 1024.0;
    state.counters["objects_left_behind"] =
        static_cast<double>(g.world->scene().objectCount()) - static_cast<double>(objects);
    state.counters["tweens_alive"] = static_cast<double>(g.world->tweens().activeCount());
}
BENCHMARK(BM_HundredLevels)->Unit(benchmark::kSecond)->Iterations(5);

// Level 100 from its start to its end (cleared or the time up); argument 1: the bot plays it,
// 0: nobody touches it.
void BM_PlaySpeedLargestLevel(benchmark::State& state) {
    const bool bot = state.range(0) != 0;
    double simulated = 0.0, wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Game g;
        if (!g.ui) {
            state.SkipWithError("game.json did not load");
            return;
        }
        ScriptedInput input;
        g.world->input().setSource(&input);
        Bot player(*g.world, input, *BotPace::preset("typical"), 1);
        g.choose(UIManager::kLastLevel);
        const Timer* clock = g.ui->timer->get<Timer>();
        state.ResumeTiming();
        const double from = g.world->time().time;
        const auto begin = Clock::now();
        g.ui->HideMainMenu();
        while (clock->timeRemaining > 0.0f && !g.ui->levelClearedMenu->activeSelf()) {
            if (bot) player.tick();
            g.world->frame(kFrame);
        }
        wall += std::chrono::duration<double>(Clock::now() - begin).count();
        simulated += g.world->time().time - from;
        state.PauseTiming();
        g.world->input().setSource(nullptr);
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_wall_s"] = simulated / wall;
    state.counters["simulated_s"] =
        benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlaySpeedLargestLevel)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
