// Waiting for something to read while a request to end the program may come instead: an
// interrupt, a request to terminate or a hang-up (on Windows: Ctrl+C, Ctrl+Break or the
// console closing). For a command that runs until it is told to stop.
#pragma once
#include <cstdint>

namespace nimbo {

class EndRequestWait {
public:
    // A descriptor (POSIX) or an event handle (Windows) to wait on; -1: none.
    using Handle = std::intptr_t;

    // While it lives, the requests are caught instead of ending the program; a request the
    // program was started to ignore (nohup) stays ignored. Throws std::system_error when
    // they cannot be caught.
    EndRequestWait();
    ~EndRequestWait();
    EndRequestWait(const EndRequestWait&) = delete;
    EndRequestWait& operator=(const EndRequestWait&) = delete;

    // Waits until `handle` is ready or a request came (also one that came before the call);
    // true for a request.
    bool Wait(Handle handle) const;
};

}  // namespace nimbo
