/*
 * Notes a caught signal in one flag, which the running loop polls through stopRequested. Nothing
 * is noted until catchStopSignals has run.
 */
#include "apps/stop_signal.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace th {

namespace {

// The language lets a signal handler write this type.
volatile std::sig_atomic_t stopSignal = 0;

void onStop(int signal) {
    stopSignal = signal;
}

}  // namespace

void catchStopSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStop;
    // Restores the default action as the handler starts, so repeating that signal ends the
    // process.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool stopRequested() {
    return stopSignal != 0;
}

int stopSignalNumber() {
    return stopSignal;
}

const char* stopSignalName() {
    switch (stopSignal) {
        case 0:
            return "";
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace th
