#include <cstdio>

#include "apps/app.h"

namespace th {

int runDrive(World&, const AppOptions&) {
    std::fprintf(stderr, "tenheap: --drive is not available in this build\n");
    return 2;
}

}  // namespace th
