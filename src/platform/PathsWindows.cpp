#include "Paths.h"

#include <windows.h>
// After windows.h: the known folders need its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/WideText.h"

namespace nimbo {

std::string ExecutableFolder() {
    // The path may be longer than MAX_PATH; the buffer grows until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".\\";
        if (n < buffer.size()) {
            std::wstring exe(buffer.data(), n);
            const auto slash = exe.find_last_of(L"\\/");
            exe.erase(slash == std::wstring::npos ? 0 : slash + 1);
            std::string folder = Utf8FromWide(exe);
            if (folder.empty()) folder = ".";
            if (folder.back() != '\\') folder += '\\';
            return folder;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string StateFolder() {
    // The local, not the roaming, folder: a backup belongs to this computer's devices.
    PWSTR local = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local) == S_OK && local != nullptr) {
        folder = Utf8FromWide(local);
    }
    CoTaskMemFree(local);
    if (folder.empty()) return {};
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

}  // namespace nimbo
