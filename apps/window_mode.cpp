#include <cstdio>

#include "apps/app.h"

namespace th {

int runWindow(World& world, const AppOptions& options) {
    std::fprintf(stderr, "tenheap: no window in this build; running headless\n");
    return runHeadless(world, options);
}

}  // namespace th
