/*
 * Blocks the stop signals while the object lives and makes them readable through a signalfd, which
 * the destructor closes before it unblocks them.
 */
#include "emulation/uhid/SignalWatch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <stdexcept>

namespace nimbo::emulator {

namespace {

sigset_t Watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

SignalWatch::SignalWatch() {
    const sigset_t set = Watched();
    // Blocking has to come before the descriptor: an unblocked signal would take its default
    // action and end the process.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("Cannot block the stop signals.");
    fd_ = signalfd(-1, &set, SFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("Cannot watch the stop signals.");
}

SignalWatch::~SignalWatch() {
    if (fd_ >= 0) ::close(fd_);
    const sigset_t set = Watched();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace nimbo::emulator
