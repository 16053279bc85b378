#include "platform/ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace nimbo {

namespace {

bool LeadsNowhere(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

void UseParentConsole() {
    // Which streams lead nowhere is asked before attaching, which may set the handles.
    const bool output = LeadsNowhere(STD_OUTPUT_HANDLE);
    const bool error = LeadsNowhere(STD_ERROR_HANDLE);
    if (!output && !error) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: no console
    // std::cout and std::cerr write through these (synchronised with stdio).
    FILE* reopened = nullptr;
    if (output) freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (error) freopen_s(&reopened, "CONOUT$", "w", stderr);
}

}  // namespace nimbo
