// SIGTERM, SIGINT and SIGHUP as a request to stop: the mode ends its loop at the next frame or
// request, so that the session closes as it would at its end (a recording gets its end line). A
// second signal ends the process at once.
#pragma once

namespace th {

// Installs the handlers; without SA_RESTART, so that a blocking read of requests returns.
void catchStopSignals();
bool stopRequested();
// The signal that asked, for messages ("SIGTERM"); empty while none did.
const char* stopSignalName();
int stopSignalNumber();

}  // namespace th
