#include "Paths.h"

#include <windows.h>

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

}  // namespace nimbo
