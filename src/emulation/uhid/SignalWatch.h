// Ctrl+C, SIGTERM and SIGHUP as a readable descriptor, so the device loop can end
// cleanly (saving the memory, removing the device) instead of dying in a handler.
#pragma once

namespace nimbo::emulator {

class SignalWatch {
public:
    // Blocks the signals for normal delivery; throws std::runtime_error on failure.
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace nimbo::emulator
