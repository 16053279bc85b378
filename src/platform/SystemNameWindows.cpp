#include "SystemName.h"

#include <windows.h>

namespace nimbo {

namespace {

// The true version: GetVersionEx answers what the program's manifest claims to support.
using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string OperatingSystemName() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // Through a pointer to void, as a function looked up by name must be cast.
    const auto call = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(found));
    if (call == nullptr || call(&info) != 0) return "Windows";
    return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

}  // namespace nimbo
