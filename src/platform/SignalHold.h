// Keeping the requests to end the program (an interrupt, a request to terminate, a
// hang-up) from cutting a transfer short, and a closed pipe from ending the program.
#pragma once
#include <string_view>

namespace nimbo {

// Said once, on a line of its own, when a request to end the program is held.
inline constexpr std::string_view kInterruptedLine =
    "Interrupted: finishing the transfer so that the device is not left half-written.";

// Output to a closed pipe or socket then fails like any other write instead of ending
// the program. Call once, at start-up.
void IgnoreBrokenPipes();

// While a hold lives, the requests to end the program are caught and remembered instead
// of acted on; when the outermost hold ends, what was there before returns, and a request
// that came meanwhile is not acted on any more: the holder decides what to do. A request
// the program was started to ignore (nohup, a background job) stays ignored. Holds nest;
// all of them belong to one thread, whose system calls the requests never interrupt.
// Asking whether a request came costs no system call: the holding thread reads a flag.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // True when a request came since the outermost hold began; stays true after the
    // hold ended, until the next one begins.
    static bool Requested();
    // True the first time it is asked after a request came in the current hold, so
    // that the holder says once what it is doing.
    static bool TakeNotice();
};

}  // namespace nimbo
