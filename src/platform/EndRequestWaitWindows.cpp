#include <windows.h>

#include <system_error>

#include "EndRequestWait.h"

namespace nimbo {

namespace {

// Set by the console's control handler, which Windows runs on a thread of its own.
HANDLE g_requested = nullptr;

BOOL WINAPI WakeTheWait(DWORD) {
    ::SetEvent(g_requested);
    return TRUE;  // handled: the program ends by itself once the wait has returned
}

}  // namespace

EndRequestWait::EndRequestWait() {
    g_requested = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_requested == nullptr) throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "CreateEvent");
    ::SetConsoleCtrlHandler(WakeTheWait, TRUE);
}

EndRequestWait::~EndRequestWait() {
    ::SetConsoleCtrlHandler(WakeTheWait, FALSE);
    ::CloseHandle(g_requested);
    g_requested = nullptr;
}

bool EndRequestWait::Wait(Handle handle) const {
    const HANDLE handles[2] = {g_requested, reinterpret_cast<HANDLE>(handle)};
    const DWORD count = handle == -1 ? 1 : 2;
    const DWORD which = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    return which != WAIT_OBJECT_0 + 1;
}

}  // namespace nimbo
