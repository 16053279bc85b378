#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "EndRequestWait.h"

namespace nimbo {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGINT, SIGTERM, SIGHUP};

// The handler writes a byte into a pipe that the wait watches beside the handle: a request
// that comes just before the wait begins is not lost, as it would be to a flag.
int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kEndSignals.size()> g_previous{};

extern "C" void WakeTheWait(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

EndRequestWait::EndRequestWait() {
    if (::pipe(g_pipe) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction wake {};
    wake.sa_handler = WakeTheWait;
    wake.sa_flags = SA_RESTART;
    sigemptyset(&wake.sa_mask);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        sigaction(kEndSignals[i], &wake, nullptr);
    }
    // A request blocked on this thread (by a hold before) reaches the handler from now on.
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndRequestWait::~EndRequestWait() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) sigaction(kEndSignals[i], &g_previous[i], nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool EndRequestWait::Wait(Handle handle) const {
    std::array<pollfd, 2> fds{{{g_pipe[0], POLLIN, 0}, {static_cast<int>(handle), POLLIN, 0}}};
    const nfds_t count = handle < 0 ? 1 : 2;
    for (;;) {
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            return true;  // nothing more can be waited for
        }
        if (fds[0].revents != 0) return true;
        if (fds[1].revents != 0) return false;
    }
}

}  // namespace nimbo
