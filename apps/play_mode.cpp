#include <cstdio>

#include "apps/app.h"

namespace th {

int runPlay(World&, const AppOptions&) {
    std::fprintf(stderr, "tenheap: --play-level is not available in this build\n");
    return 2;
}

}  // namespace th
