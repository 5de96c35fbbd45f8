// A game process that hangs (a freeze in a driver's start-up, say) must fail its test within
// minutes rather than stall the whole run until CTest's own limit: every shell command line of a
// test that starts the game begins with this prefix. SIGTERM at the limit, SIGKILL 10 s later.
#pragma once

#include <string>

namespace th::test {

inline constexpr unsigned kGameTimeoutSeconds = 180;
inline const std::string kGameTimeout =
    "timeout -k 10 " + std::to_string(kGameTimeoutSeconds) + " ";

}  // namespace th::test
