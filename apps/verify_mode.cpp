// --verify-levels: the bot plays every level (or a range) --runs times at each pace, each run
// headless in a World of its own with its own seed, on --jobs threads. It prints a progress line
// while it runs, then a table per pace, writes the same as JSON (--json) and draws the difficulty
// curve as an SVG (--svg). A level misses its bar when a run does not clear it, or clears it with
// less than --min-left of its time on the clock; the exit status is then 1 and the levels are
// named.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/app.h"
#include "apps/level_run.h"
#include "game/flow/ui_manager.h"
#include "game/game_world.h"
#include "game/level/level_settings.h"
#include "game/rewards/diamond_manager.h"
#include "platform/core/output_file.h"
#include "platform/ui/ui.h"

namespace th {

namespace {

using nlohmann::json;
using WallClock = std::chrono::steady_clock;

// One run to play. runVerify lays the jobs out by pace, then level, then run, and its summing up
// relies on that order.
struct Job {
    std::string pace;
    int level = 0;
    uint64_t seed = 0;
};

// The outcome of the job with the same index. wallSeconds covers loading the scene as well as
// playing.
struct Done {
    LevelResult result;
    double wallSeconds = 0.0;
};

// The runs of one level at one pace, summed up.
struct Summary {
    std::string pace;
    int level = 0;
    int runs = 0, cleared = 0;
    // In this and the other fields that start at -1, a negative value means that no run gave a
    // reading; the table prints "-" and the JSON null.
    float levelSeconds = -1.0f;  // on the clock at the start (the least of the runs)
    float leftMin = -1.0f, leftMedian = -1.0f;
    // Merges and bounces are means over the runs, cleared or not; paceNeeded is pieces per second
    // of the level's own clock.
    double merges = 0, bounces = 0, paceNeeded = 0;
    // `unreachable` is the worst single run, while magnets and freezes are totals over the runs.
    int unreachable = 0, magnets = 0, freezes = 0;
    int diamondsMedian = -1;  // on the level-cleared panel, over the runs that cleared
    bool hard = false;        // marked hard by its definition
    std::vector<uint64_t> seeds;
    std::string problem;
    // Follows `why`: a summary passes exactly when no reason for a miss was written.
    bool pass = true;
    std::string why;  // of a miss
};

// What the verifier reads of the scene before any run: the levels, which of them are hard, the
// diamonds that fill the chest, and the first pair of neighbours that spawn the same heap.
struct SceneFacts {
    int levelCount = 0;
    // Indexed by level number, in step with `levels`.
    std::vector<bool> hard;
    int chestSize = 0;  // 0 when the scene has no chest meter
    std::vector<LevelSettings::Levels> levels;
};

// Builds a world only to read its components, and plays no frame. Gives nothing when the scene
// does not load or has no LevelSettings.
std::optional<SceneFacts> readScene(const AppOptions& options) {
    GameWorldSetup setup;
    setup.scene = options.scene;
    const std::unique_ptr<World> made = makeGameWorld(setup);
    if (!made) return std::nullopt;
    World& world = *made;
    SceneFacts facts;
    // Each step may find nothing, and then chestSize stays 0 and the chest report is left out.
    // With several meters the last one counts.
    for (Component* c : world.scene().componentsOfType(DiamondManager::Type()))
        if (const ObjectRef meter = static_cast<DiamondManager*>(c)->chestDiamondSlider)
            if (const auto* slider = meter->get<Slider>())
                facts.chestSize = static_cast<int>(slider->maxValue);
    for (Component* c : world.scene().componentsOfType(LevelSettings::Type())) {
        const auto* settings = static_cast<LevelSettings*>(c);
        facts.levelCount = settings->levelCount();
        // Copied, because the world that owns the settings is destroyed when this function
        // returns.
        facts.levels = settings->perLevelOptions;
        for (const LevelSettings::Levels& l : facts.levels) facts.hard.push_back(l.hard);
        // Returns inside the loop: the first LevelSettings is the one used.
        return facts;
    }
    std::fprintf(stderr, "tenheap: --verify-levels: %s has no LevelSettings\n",
                 options.scene.c_str());
    return std::nullopt;
}

// Every run of every level its own seed; `--play-level N --seed S` plays the same run again.
uint64_t runSeed(uint64_t base, int level, int k) {
    // With base 1, run 3 of level 12 gets 1 + 12000 + 3 = 12004. The seeds stay distinct up to
    // 1000 runs a level; run 1000 would share the seed of the next level's run 0. The pace is not
    // part of it, so the paces are compared on the same seeds.
    return base + 1000 * static_cast<uint64_t>(level) + static_cast<uint64_t>(k);
}

// Runs on a pool thread. It builds a world for this job alone and only reads `options`, which the
// threads share.
Done runOne(const AppOptions& options, const Job& job) {
    const auto start = WallClock::now();
    GameWorldSetup setup;
    setup.world.seed = job.seed;
    setup.scene = options.scene;
    const std::unique_ptr<World> world = makeGameWorld(setup);
    Done done;
    if (!world) {
        // Level and pace are filled in even here, since summarise takes its labels from the first
        // result of a group.
        done.result.level = job.level;
        done.result.pace = job.pace;
        done.result.problem = "the scene did not load";
        return done;
    }
    preparePlay(*world, job.level);
    LevelRunOptions run;
    // The preset is used without a test, so job.pace has to be the name of a known one.
    run.pace = *BotPace::preset(job.pace);
    run.seed = job.seed;
    done.result = playLevel(*world, job.level, run);
    done.wallSeconds = std::chrono::duration<double>(WallClock::now() - start).count();
    return done;
}

// The seconds a level's clock holds for the level after it: the second tutorial runs on what the
// level before it leaves, so that level's clock holds the tutorial's own seconds on top of its own.
float heldForNext(const SceneFacts& facts, int level) {
    constexpr auto kCarriedInto = static_cast<size_t>(kSecondTutorialLevel);
    // Only the level just before the second tutorial holds extra seconds. The size test covers
    // scenes too short to define that tutorial.
    if (level + 1 != kSecondTutorialLevel || facts.levels.size() <= kCarriedInto) return 0.0f;
    return facts.levels[kCarriedInto].timer;
}

// `held`: seconds of the clock that are not the level's own (heldForNext); the time, the time
// left and the pace needed are counted without them, so that a level is measured on its own.
Summary summarise(const std::vector<const LevelResult*>& runs, float minLeft, float held) {
    // `runs` must not be empty and must hold one level at one pace, because the labels come from
    // its first entry.
    Summary s;
    s.pace = runs.front()->pace;
    s.level = runs.front()->level;
    s.runs = static_cast<int>(runs.size());
    std::vector<float> left;
    std::vector<int> diamonds;
    double pieces = 0;
    for (const LevelResult* r : runs) {
        // If several runs report a problem, the last one is kept for the message.
        if (!r->problem.empty()) s.problem = r->problem;
        s.seeds.push_back(r->seed);
        if (r->cleared) {
            ++s.cleared;
            // A run that ends with 30 s on a clock holding 10 s for the next level counts as 20 s
            // left. Runs that did not clear add nothing to the time left or the diamonds.
            if (r->secondsLeft >= 0) left.push_back(r->secondsLeft - held);
            if (r->diamonds >= 0) diamonds.push_back(r->diamonds);
        }
        if (r->startSeconds >= 0) {
            const float own = r->startSeconds - held;
            // Negative marks "no reading yet", so the first run sets the value and later ones can
            // only lower it.
            s.levelSeconds = s.levelSeconds < 0 ? own : std::min(s.levelSeconds, own);
        }
        s.merges += r->merges;
        s.bounces += r->bounces;
        s.unreachable = std::max(s.unreachable, r->unreachable);
        s.magnets += r->magnets;
        s.freezes += r->freezes;
        pieces += r->pieces;
    }
    s.merges /= s.runs;
    s.bounces /= s.runs;
    // 90 pieces over 3 runs are 30 a run; on a 60 s clock that needs 0.5 pieces a second. Without
    // a clock it stays 0.
    if (s.levelSeconds > 0) s.paceNeeded = pieces / s.runs / s.levelSeconds;
    std::sort(left.begin(), left.end());
    if (!left.empty()) {
        s.leftMin = left.front();
        // With an even count this is the upper of the two middle values: of four, the third.
        s.leftMedian = left[left.size() / 2];
    }
    std::sort(diamonds.begin(), diamonds.end());
    if (!diamonds.empty()) s.diamondsMedian = diamonds[diamonds.size() / 2];
    // snprintf cuts a long problem text to fit, so the reason holds at most 159 characters.
    char why[160] = "";
    if (s.cleared < s.runs) {
        std::snprintf(why, sizeof why, "cleared in %d of %d runs%s%s", s.cleared, s.runs,
                      s.problem.empty() ? "" : ": ", s.problem.c_str());
    } else if (s.levelSeconds > 0 && s.leftMin < minLeft * s.levelSeconds) {
        // With minLeft 0.2 and a 60 s level the bar is 12 s: 11.5 s left misses and exactly 12 s
        // does not. The worst run decides, not the median. A level without a clock has no such
        // bar.
        std::snprintf(
            why, sizeof why, "%.1f s left of %.0f s in its worst run (%.0f%%; the bar is %.0f%%)",
            s.leftMin, s.levelSeconds, 100.0 * s.leftMin / s.levelSeconds, 100.0 * minLeft);
    }
    s.why = why;
    s.pass = s.why.empty();
    return s;
}

void printTable(const std::vector<Summary>& all, const std::string& pace) {
    std::printf("\n%s pace\n", pace.c_str());
    std::printf(
        "level  cleared  time   left min  median  pace needed  merges  bounces  unreachable  "
        "magnets  freezes  diamonds\n");
    for (const Summary& s : all) {
        if (s.pace != pace) continue;
        // Formats a time for a column, with "-" for the negative "no reading" value.
        auto secs = [](float v) {
            char t[16];
            if (v < 0)
                std::snprintf(t, sizeof t, "-");
            else
                std::snprintf(t, sizeof t, "%.1f", v);
            return std::string(t);
        };
        // The strings behind these c_str() calls are temporaries that live until the statement
        // ends, which is long enough for printf. A star marks a hard level.
        std::printf("%4d%c  %3d/%-3d  %5s  %8s  %6s  %11.2f  %6.1f  %7.1f  %11d  %7d  %7d  %8s%s\n",
                    s.level, s.hard ? '*' : ' ', s.cleared, s.runs, secs(s.levelSeconds).c_str(),
                    secs(s.leftMin).c_str(), secs(s.leftMedian).c_str(), s.paceNeeded, s.merges,
                    s.bounces, s.unreachable, s.magnets, s.freezes,
                    s.diamondsMedian < 0 ? "-" : std::to_string(s.diamondsMedian).c_str(),
                    s.pass ? "" : "  MISSES");
    }
}

json toJson(const Summary& s) {
    // Writes the -1 of a missing reading as null, so that a reader does not take it for a time.
    auto num = [](float v) { return v < 0 ? json(nullptr) : json(v); };
    return {{"level", s.level},
            {"pace", s.pace},
            {"runs", s.runs},
            {"cleared", s.cleared},
            {"levelSeconds", num(s.levelSeconds)},
            {"secondsLeftMin", num(s.leftMin)},
            {"secondsLeftMedian", num(s.leftMedian)},
            {"paceNeeded", s.paceNeeded},
            {"merges", s.merges},
            {"bounces", s.bounces},
            {"unreachable", s.unreachable},
            {"magnets", s.magnets},
            {"freezes", s.freezes},
            {"diamonds", s.diamondsMedian < 0 ? json(nullptr) : json(s.diamondsMedian)},
            {"hard", s.hard},
            {"pass", s.pass},
            {"miss", s.why}};
}

// The difficulty curve: per pace the median share of the time left, and the pace each level
// needs (pieces per second of its clock), over the level number.
std::string curveSvg(const std::vector<Summary>& all, const std::vector<std::string>& paces,
                     float minLeft) {
    const int w = 1000, h = 520, left = 70, right = 70, top = 40, bottom = 60;
    // Starting at 1 and 0.1 keeps the divisions below from dividing by zero when only level 0 was
    // played or no pace was measured.
    int last = 1;
    double paceMax = 0.1;
    for (const Summary& s : all) {
        last = std::max(last, s.level);
        paceMax = std::max(paceMax, s.paceNeeded);
    }
    // Rounds up to the next quarter: 1.1 becomes 4.4, then 5, then 1.25.
    paceMax = std::ceil(paceMax * 4) / 4;
    // The plot is 1000 - 70 - 70 = 860 wide, so with `last` 50, level 25 lands at 70 + 430 = 500.
    auto x = [&](int level) { return left + (w - left - right) * double(level) / last; };
    // SVG counts y downwards, hence 1 - share: a full share lies at 40 and an empty one at 460.
    // yPace uses the same height with paceMax at the top.
    auto yShare = [&](double share) { return top + (h - top - bottom) * (1.0 - share); };
    auto yPace = [&](double pace) { return top + (h - top - bottom) * (1.0 - pace / paceMax); };
    std::string svg;
    auto add = [&](const std::string& s) { svg += s + "\n"; };
    // Holds one element at a time. The point lists grow with the number of levels and are built in
    // strings instead.
    char b[512];
    std::snprintf(b, sizeof b,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "font-family=\"sans-serif\" font-size=\"13\">",
                  w, h);
    add(b);
    add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    // Hard levels on a pale band, so that the rhythm reads against the curve.
    const double band = std::max(3.0, double(w - left - right) / last * 0.8);
    // Every pace has a summary for the same level, so only the first pace draws, giving one band a
    // level. SVG paints in document order, which keeps the bands under the grid and curves.
    for (const Summary& s : all)
        if (s.hard && s.pace == paces.front()) {
            std::snprintf(b, sizeof b,
                          "<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" "
                          "fill=\"#fbe3e0\"/>",
                          x(s.level) - band / 2, top, band, h - top - bottom);
            add(b);
        }
    add("<text x=\"70\" y=\"24\" font-size=\"16\">Difficulty curve: median share of the time left "
        "(left axis) and the pace a level needs (right axis, pieces per second)</text>");
    for (int i = 0; i <= 10; ++i) {
        const double y = yShare(i / 10.0);
        std::snprintf(b, sizeof b,
                      "<line x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                      "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%d%%</text>"
                      "<text x=\"%d\" y=\"%.1f\">%.2f</text>",
                      left, w - right, y, y, left - 6, y + 4, i * 10, w - right + 6, y + 4,
                      paceMax * i / 10.0);
        add(b);
    }
    // About ten labels however many levels there are: a `last` of 57 gives steps of 5, and below
    // 10 the step is held at 1 so that the loop advances.
    for (int level = 0; level <= last; level += std::max(1, last / 10)) {
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%d</text>",
                      x(level), h - bottom + 20, level);
        add(b);
    }
    std::snprintf(b, sizeof b, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">level</text>",
                  (w + left - right) / 2, h - 12);
    add(b);
    std::snprintf(
        b, sizeof b,
        "<line x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#c00\" "
        "stroke-dasharray=\"6 4\"/><text x=\"%d\" y=\"%.1f\" fill=\"#c00\">bar %.0f%%</text>",
        left, w - right, yShare(minLeft), yShare(minLeft), left + 4, yShare(minLeft) - 4,
        100.0 * minLeft);
    add(b);
    const char* colours[] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd"};
    std::string paceLine;
    int legend = 0;
    for (const std::string& pace : paces) {
        std::string points;
        for (const Summary& s : all) {
            // A level without a clock has no share of time left, so the curve passes over it.
            if (s.pace != pace || s.levelSeconds <= 0) continue;
            // A negative median means that no cleared run gave a time; the point then sits on the
            // bottom line.
            const double share = s.leftMedian < 0 ? 0.0 : s.leftMedian / s.levelSeconds;
            std::snprintf(b, sizeof b, "%.1f,%.1f ", x(s.level),
                          yShare(std::clamp(share, 0.0, 1.0)));
            points += b;
            // Marks are added while the points are gathered, so they come before the curve in the
            // document and lie beneath it.
            if (!s.pass) {
                std::snprintf(b, sizeof b,
                              "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#c00\"/>", x(s.level),
                              yShare(std::clamp(share, 0.0, 1.0)));
                add(b);
            }
            // Compares addresses, not names: `pace` refers into `paces`, so this holds for the
            // first entry alone. The pace needed is drawn once, from that pace's runs.
            if (&pace == &paces.front()) {
                std::snprintf(b, sizeof b, "%.1f,%.1f ", x(s.level), yPace(s.paceNeeded));
                paceLine += b;
            }
        }
        // The colours repeat from the fifth pace on.
        const char* colour = colours[legend % 4];
        add("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + std::string(colour) +
            "\" points=\"" + points + "\"/>");
        std::snprintf(
            b, sizeof b,
            "<rect x=\"%d\" y=\"%d\" width=\"14\" height=\"4\" fill=\"%s\"/><text x=\"%d\" "
            "y=\"%d\">time left, %s pace</text>",
            left + 10 + legend * 190, h - bottom + 32, colour, left + 28 + legend * 190,
            h - bottom + 38, pace.c_str());
        add(b);
        ++legend;
    }
    // Added after the loop, so the dashed line lies over the time curves. Its legend entry takes
    // the next column of 190 pixels: after two paces that is 70 + 10 + 380 = 460.
    add("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"#555\" stroke-dasharray=\"3 3\" "
        "points=\"" +
        paceLine + "\"/>");
    std::snprintf(b, sizeof b,
                  "<rect x=\"%d\" y=\"%d\" width=\"14\" height=\"4\" fill=\"#555\"/><text x=\"%d\" "
                  "y=\"%d\">pace needed</text>",
                  left + 10 + legend * 190, h - bottom + 32, left + 28 + legend * 190,
                  h - bottom + 38);
    add(b);
    add("</svg>");
    return svg;
}

}  // namespace

// Reads the scene, plays the jobs on a pool of threads, sums them up and reports. Returns 0 when
// every bar is met, 1 for a miss or a scene that cannot be read, and 2 for a range beyond the
// scene or an output file that cannot be written.
int runVerify(const AppOptions& options) {
    const std::optional<SceneFacts> facts = readScene(options);
    if (!facts) return 1;
    const int count = facts->levelCount;
    const int first = options.verifyFirst;
    // A negative verifyLast means up to the scene's last level.
    const int last = options.verifyLast < 0 ? count - 1 : options.verifyLast;
    if (last >= count) {
        std::fprintf(
            stderr,
            "tenheap: --verify-levels: level %d has no definition (the scene defines 0 to %d)\n",
            last, count - 1);
        return 2;
    }
    // Only the neighbours within the range: levels outside it are not being proven.
    const std::string alike =
        alikeNeighbours(facts->levels, std::max(first + 1, kDistinctNeighboursFrom), last);
    std::vector<Job> jobs;
    // The loop order is a rule: the runs of one level at one pace must end up side by side for the
    // grouping after the pool.
    for (const std::string& pace : options.paces)
        for (int level = first; level <= last; ++level)
            for (int k = 0; k < options.runs; ++k)
                jobs.push_back({pace, level, runSeed(options.seed, level, k)});
    // hardware_concurrency() may return 0 when the number is not known, so at least one thread is
    // kept. More threads than jobs would have nothing to do: 8 threads for 6 jobs become 6.
    const int threads = std::max(
        1, std::min<int>(options.jobs > 0 ? options.jobs
                                          : static_cast<int>(std::thread::hardware_concurrency()),
                         static_cast<int>(jobs.size())));

    const auto start = WallClock::now();
    // Sized before the threads start and not resized while they run, so each thread can write its
    // own elements without a lock.
    std::vector<Done> done(jobs.size());
    std::atomic<size_t> next{0}, finished{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // fetch_add hands out each index once. A thread leaves when it draws one past the end.
            for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
                done[i] = runOne(options, jobs[i]);
                // Counted after the result is stored, so `finished` does not run ahead of the
                // results.
                finished.fetch_add(1);
            }
        });
    // This thread only reports progress. It looks every 250 ms, so the wall time may include up to
    // about that much waiting after the last run.
    while (finished.load() < jobs.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const double wall = std::chrono::duration<double>(WallClock::now() - start).count();
        std::fprintf(stderr, "\rverify: %zu of %zu runs on %d threads, %.0f s", finished.load(),
                     jobs.size(), threads, wall);
        std::fflush(stderr);
    }
    // The results are read only after the joins, when no thread can still be writing.
    for (std::thread& t : pool) t.join();
    const double wall = std::chrono::duration<double>(WallClock::now() - start).count();
    std::fprintf(stderr, "\n");

    std::vector<Summary> summaries;
    for (size_t i = 0; i < jobs.size();) {
        std::vector<const LevelResult*> runs;
        size_t j = i;
        // Extends the group while pace and level stay the same; `i = j` below then starts the next
        // one.
        for (; j < jobs.size() && jobs[j].pace == jobs[i].pace && jobs[j].level == jobs[i].level;
             ++j)
            runs.push_back(&done[j].result);
        summaries.push_back(
            summarise(runs, options.minLeft, heldForNext(*facts, runs.front()->level)));
        // summarise does not see the scene, so the hard mark is added here, by level number.
        summaries.back().hard = facts->hard[static_cast<size_t>(summaries.back().level)];
        i = j;
    }
    double game = 0, busy = 0;
    for (const Done& d : done) {
        game += d.result.gameSeconds;
        // Adds up the time each run took on its own thread, which is why the speed is per thread:
        // 40000 s of game in 400 busy seconds is 100, whatever the number of threads.
        busy += d.wallSeconds;
    }
    for (const std::string& pace : options.paces) printTable(summaries, pace);
    const double speed = busy > 0 ? game / busy : 0.0;
    std::printf(
        "\n%zu runs in %.1f s of wall time on %d threads; %.0f s of game time; play speed %.0f "
        "simulated seconds per wall second per thread\n",
        jobs.size(), wall, threads, game, speed);

    int misses = 0;
    for (const std::string& pace : options.paces) {
        int passed = 0, total = 0;
        for (const Summary& s : summaries)
            if (s.pace == pace) {
                ++total;
                // `pass` adds as 0 or 1.
                passed += s.pass;
            }
        std::printf(
            "%s pace: %d of %d levels meet the bar (cleared in every run, at least %.0f%% of "
            "the time left)\n",
            pace.c_str(), passed, total, 100.0 * options.minLeft);
    }
    for (const std::string& pace : options.paces) {
        if (facts->chestSize <= 0) break;
        long long banked = 0;
        int full = -1;
        // Banks the median diamonds of each level in turn until the chest is full. With a chest of
        // 100 and medians 40, 35 and 30 the sum reaches 105 at the third level, which is reported.
        // The count starts at the first level of the verified range, and levels without a reading
        // add nothing.
        for (const Summary& s : summaries)
            if (s.pace == pace && s.diamondsMedian > 0 && full < 0) {
                banked += s.diamondsMedian;
                if (banked >= facts->chestSize) full = s.level;
            }
        if (full >= 0)
            std::printf("%s pace: the chest (%d diamonds) is first full after level %d\n",
                        pace.c_str(), facts->chestSize, full);
        else
            std::printf("%s pace: the chest (%d diamonds) is not full by level %d (%lld banked)\n",
                        pace.c_str(), facts->chestSize, last, banked);
    }
    for (const Summary& s : summaries)
        if (!s.pass) {
            // Counts each pace separately, so a level that fails at two paces is two misses.
            ++misses;
            std::printf("level %d misses its bar at the %s pace: %s\n", s.level, s.pace.c_str(),
                        s.why.c_str());
        }
    if (!alike.empty()) {
        // One miss for the run however the levels fared, enough to make the exit status 1.
        ++misses;
        std::printf("%s: neighbours from level %d on must differ\n", alike.c_str(),
                    kDistinctNeighboursFrom);
    }

    // The files come after the printed report, so a failed write still leaves the tables on
    // stdout. Its status 2 then takes the place of the one for misses.
    if (!options.json.empty()) {
        json out = {{"scene", options.scene.string()},
                    {"runs", options.runs},
                    {"paces", options.paces},
                    {"minLeft", options.minLeft},
                    {"wallSeconds", wall},
                    {"threads", threads},
                    {"gameSeconds", game},
                    {"playSpeedPerThread", speed},
                    {"levels", json::array()}};
        for (const Summary& s : summaries) out["levels"].push_back(toJson(s));
        if (std::string error; !writeOutputFile(options.json, out.dump(2) + "\n", error)) {
            std::fprintf(stderr, "tenheap: --json: %s\n", error.c_str());
            return 2;
        }
    }
    if (!options.svg.empty()) {
        if (std::string error; !writeOutputFile(
                options.svg, curveSvg(summaries, options.paces, options.minLeft), error)) {
            std::fprintf(stderr, "tenheap: --svg: %s\n", error.c_str());
            return 2;
        }
    }
    return misses > 0 ? 1 : 0;
}

}  // namespace th
