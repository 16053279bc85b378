#include <signal.h>

#include <array>
#include <cerrno>

#include "SignalHold.h"

namespace nimbo {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_requested = 0;
bool g_noticed = false;
int g_depth = 0;
std::array<struct sigaction, kEndSignals.size()> g_previous{};
sigset_t g_previousMask;

extern "C" void RememberRequest(int) { g_requested = 1; }

sigset_t EndSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndSignals) sigaddset(&set, signal);
    return set;
}

// A request blocked on the holding thread waits there; other threads (the window's) take
// theirs through the handler.
bool PendingHere() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    for (int signal : kEndSignals) {
        if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
}

}  // namespace

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

SignalHold::SignalHold() {
    if (g_depth++ > 0) return;
    g_requested = 0;
    g_noticed = false;
    struct sigaction remember {};
    remember.sa_handler = RememberRequest;
    remember.sa_flags = SA_RESTART;
    sigemptyset(&remember.sa_mask);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        sigaction(kEndSignals[i], &remember, nullptr);
    }
    // Blocked on this thread, a request never breaks off a wait for the device (hidapi
    // gives up a read that a signal interrupts).
    const sigset_t set = EndSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &g_previousMask);
}

SignalHold::~SignalHold() {
    if (--g_depth > 0) return;
    // A request still waiting on this thread reaches the handler here, before the
    // earlier dispositions return.
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &g_previous[i], nullptr);
    errno = saved;
}

bool SignalHold::Requested() { return g_requested != 0 || (g_depth > 0 && PendingHere()); }

bool SignalHold::TakeNotice() {
    if (g_depth == 0 || g_noticed || !Requested()) return false;
    g_noticed = true;
    return true;
}

}  // namespace nimbo
