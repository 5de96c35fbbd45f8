/*
 * Gathers one sample per frame in memory and, at the end, turns them into a report on standard
 * error. Samples stay in seconds; milliseconds appear when the statistics are made. Apart from the
 * samples, the object keeps two numbers, the time of the first swap and the cost of a bare one,
 * and the report leaves out the line of a number that was not measured. The statistics sort
 * copies, so the samples keep their order in time.
 */
#include "apps/frame_timings.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "platform/render/gl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace th {

namespace {

// Statistics skip the first frames, which pay for shader compilation and first uploads.
constexpr size_t kWarmUpFrames = 5;

// Seconds since the process started (to within the kernel's clock tick), or -1 when unknown.
double secondsSinceProcessStart() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    std::array<char, 1024> buffer{};
    const size_t n = std::fread(buffer.data(), 1, buffer.size() - 1, f);
    std::fclose(f);
    // The start time is field 22; the fields after the command name, which ends at the last
    // ')', begin with field 3.
    const std::string stat(buffer.data(), n);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    unsigned long long start = 0;
    int field = 3;
    // close + 2 steps over the parenthesis and the space after it, to field 3. Text that ends too
    // early leaves `start` at 0, which is answered with -1 below.
    for (size_t at = close + 2; field <= 22 && at < stat.size(); ++field) {
        const size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 22) start = std::strtoull(stat.substr(at, end - at).c_str(), nullptr, 10);
        at = end + 1;
    }
    // The kernel counts the start from boot with time in suspend included, so the clock to
    // subtract from is CLOCK_BOOTTIME. At 100 ticks a second, a start of 12345 is 123.45 s after
    // boot.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (start == 0 || ticks <= 0) return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(start) / ticks;
}

struct Stat {
    double mean = 0, p50 = 0, p95 = 0, max = 0;  // milliseconds
};

// `of` must hold a sample: the mean divides by its size and back() needs an element. print checks
// both of its lists before calling.
template <typename Field>
Stat statOf(const std::vector<FrameSample>& of, Field field) {
    std::vector<double> v;
    for (const FrameSample& x : of) v.push_back(field(x) * 1000.0);
    std::sort(v.begin(), v.end());
    Stat r;
    for (double x : v) r.mean += x;
    r.mean /= static_cast<double>(v.size());
    r.p50 = v[v.size() / 2];
    // Picks a sample without interpolating: of 60 values index 57, the 58th smallest. Up to 20
    // values this is the last one, so p95 equals max.
    r.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    r.max = v.back();
    return r;
}

void line(const char* what, const Stat& r) {
    std::fprintf(stderr, "  %-44s mean %6.2f  median %6.2f  p95 %6.2f  max %6.2f ms\n", what,
                 r.mean, r.p50, r.p95, r.max);
}

}  // namespace

void FrameTimings::firstSwap() {
    if (firstFrame_ < 0) firstFrame_ = secondsSinceProcessStart();
}

// Needs the window's GL context current. It blocks for 60 swaps, about a second when they wait for
// a 60 Hz display.
void FrameTimings::measureBareFrame(Window& window, RealClock& clock) {
    constexpr int kFrames = 60;
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i) {
        const double start = clock.now();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.swap();
        times.push_back(clock.now() - start);
    }
    std::sort(times.begin(), times.end());
    // The median, so that a few slow swaps do not shift the figure.
    bareFrame_ = times[times.size() / 2];
}

void FrameTimings::print(glm::ivec2 size, int multisamples, bool edgeFilter,
                         const gfx::RenderStats& stats, const gfx::RenderList& list) const {
    // 11 samples lose five and keep six; ten or fewer are all kept, so a short run still gets
    // figures.
    const size_t skip = samples_.size() > 2 * kWarmUpFrames ? kWarmUpFrames : 0;
    const std::vector<FrameSample> s(samples_.begin() + static_cast<ptrdiff_t>(skip),
                                     samples_.end());
    if (s.empty()) {
        std::fprintf(stderr, "timings: no frames\n");
        return;
    }
    std::vector<FrameSample> drawnFrames;
    std::copy_if(s.begin(), s.end(), std::back_inserter(drawnFrames),
                 [](const FrameSample& x) { return x.drawn; });
    auto stat = [&](auto field) { return statOf(s, field); };
    std::fprintf(stderr,
                 "timings: %zu frames at %dx%d, %zu drawn (the others had nothing new), %dx "
                 "multisampling%s (after %zu warm-up frames); last drawn frame: %zu meshes, %zu "
                 "UI items, %d draw calls, %d triangles\n",
                 s.size(), size.x, size.y, drawnFrames.size(), multisamples,
                 edgeFilter ? " and the edge filter" : "", skip, list.meshes.size(), list.ui.size(),
                 stats.drawCalls, stats.triangles);
    // The three parts are added within a frame before sorting, so this line's median and p95 need
    // not be the sums of those below.
    line("cpu per frame (update + draw submission)",
         stat([](const FrameSample& x) { return x.update + x.list + x.draw; }));
    line("  update (World::frame)", stat([](const FrameSample& x) { return x.update; }));
    line("  render list from the scene", stat([](const FrameSample& x) { return x.list; }));
    line("  draw submission", stat([](const FrameSample& x) { return x.draw; }));
    line("cpu per frame, every thread (rasteriser too)",
         stat([](const FrameSample& x) { return x.process; }));
    if (!drawnFrames.empty()) {
        const Stat frame = statOf(drawnFrames, [](const FrameSample& x) { return x.frame; });
        line("frame time of drawn frames (start to swap)", frame);
        // The median is in milliseconds and bareFrame_ in seconds: 12 ms beside 0.004 s prints
        // 3.0x.
        if (bareFrame_ > 0)
            std::fprintf(stderr,
                         "  bare clear and swap of this window: %.2f ms; drawn frame %.1fx that\n",
                         bareFrame_ * 1000.0, frame.p50 / (bareFrame_ * 1000.0));
    }
    const Stat interval = stat([](const FrameSample& x) { return x.interval; });
    line("frame interval (paced)", interval);
    if (interval.mean > 0)
        std::fprintf(stderr, "  %.1f frames per second\n", 1000.0 / interval.mean);
    if (firstFrame_ >= 0)
        std::fprintf(stderr, "  first frame on screen %.0f ms after the process started\n",
                     firstFrame_ * 1000.0);
    rusage usage{};
    // Linux gives ru_maxrss in kilobytes, so one division makes megabytes.
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        std::fprintf(stderr, "  peak memory %.1f MB\n",
                     static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace th
