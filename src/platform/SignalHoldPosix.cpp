#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "SignalHold.h"

namespace nimbo {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGINT, SIGTERM, SIGHUP};

// Set by the handler, on whichever thread takes a request (the watcher, the window's
// threads); read by the holding thread once or twice per page, without a system call.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");
bool g_noticed = false;
int g_depth = 0;
std::array<struct sigaction, kEndSignals.size()> g_previous{};
sigset_t g_previousMask;

extern "C" void RememberRequest(int) { g_requested.store(true, std::memory_order_relaxed); }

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

// While a hold lives, one thread of the program's own leaves the requests unblocked and
// sleeps: a request to the process lands there, in the handler, which raises the flag.
// The holding thread then only reads the flag. The watcher is woken and joined when the
// hold ends; a request that comes after it has gone waits, blocked, for the holding
// thread's mask to return and reaches the handler then.
class Watcher {
public:
    void Start() {
        stop_ = false;
        try {
            thread_ = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            // No thread to be had: the holding thread looks for pending requests itself.
        }
    }

    void Stop() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    bool Running() const { return thread_.joinable(); }

private:
    void Watch() {
        const sigset_t set = EndSignalSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_; });
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

Watcher g_watcher;

}  // namespace

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

SignalHold::SignalHold() {
    if (g_depth++ > 0) return;
    g_requested.store(false);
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
    g_watcher.Start();
}

SignalHold::~SignalHold() {
    if (--g_depth > 0) return;
    // A request still waiting on this thread reaches the handler here, before the
    // earlier dispositions return.
    const int saved = errno;
    g_watcher.Stop();
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &g_previous[i], nullptr);
    errno = saved;
}

// Without a watcher (no thread could be started), the holding thread looks for itself.
bool SignalHold::Requested() {
    if (g_requested.load(std::memory_order_relaxed)) return true;
    return g_depth > 0 && !g_watcher.Running() && PendingHere();
}

bool SignalHold::TakeNotice() {
    if (g_depth == 0 || g_noticed || !Requested()) return false;
    g_noticed = true;
    return true;
}

}  // namespace nimbo
