// A game process that hangs (a freeze in a driver's start-up, say) must fail its test within
// minutes rather than stall the whole run until CTest's own limit: every shell command line of a
// test that starts the game begins with this prefix. SIGTERM at the limit, SIGKILL 10 s later.
#pragma once

namespace th::test {

inline constexpr const char* kGameTimeout = "timeout -k 10 180 ";
inline constexpr unsigned kGameTimeoutSeconds = 180;

}  // namespace th::test
