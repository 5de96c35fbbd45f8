// Work split over the machine's cores for the renderer's start-up bakes (glyph distances, sprite
// distances), so that the first frame comes sooner. Single-threaded where threads are missing
// (a browser build without them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace th::gfx {

// Calls work(i) for every i in [0, count), from several threads at once: each call must touch
// only what belongs to its i. Returns when all are done.
template <typename Work>
void parallelFor(size_t count, Work&& work) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    for (size_t i = 0; i < count; ++i) work(i);
#else
    const size_t threads =
        std::min<size_t>(count, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        pool.emplace_back([&work, t, threads, count] {
            for (size_t i = t; i < count; i += threads) work(i);
        });
    }
    for (size_t i = 0; i < count; i += std::max<size_t>(threads, 1)) work(i);
    for (std::thread& t : pool) t.join();
#endif
}

}  // namespace th::gfx
