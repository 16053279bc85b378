#include <windows.h>

#include <atomic>

#include "SignalHold.h"

namespace nimbo {

namespace {

std::atomic<bool> g_requested{false};
bool g_noticed = false;
int g_depth = 0;
// Set while no hold lives: a console that is being closed waits for it.
HANDLE g_released = nullptr;

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI RememberRequest(DWORD event) {
    g_requested = true;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // Closing the console, logging off or shutting down ends the program once this
    // returns (or when the system stops waiting): the transfer gets that long to finish.
    if (g_released != nullptr) WaitForSingleObject(g_released, INFINITE);
    return FALSE;
}

}  // namespace

// Windows has no broken-pipe signal: a write to a closed pipe fails as any other write.
void IgnoreBrokenPipes() {}

// A program started to ignore Ctrl+C (SetConsoleCtrlHandler(nullptr, TRUE) inherited)
// gets no CTRL_C_EVENT at its handlers, so the request stays ignored.
SignalHold::SignalHold() {
    if (g_depth++ > 0) return;
    g_requested = false;
    g_noticed = false;
    if (g_released == nullptr) g_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_released != nullptr) ResetEvent(g_released);
    SetConsoleCtrlHandler(RememberRequest, TRUE);
}

SignalHold::~SignalHold() {
    if (--g_depth > 0) return;
    SetConsoleCtrlHandler(RememberRequest, FALSE);
    if (g_released != nullptr) SetEvent(g_released);
}

bool SignalHold::Requested() { return g_requested; }

bool SignalHold::TakeNotice() {
    if (g_depth == 0 || g_noticed || !Requested()) return false;
    g_noticed = true;
    return true;
}

}  // namespace nimbo
