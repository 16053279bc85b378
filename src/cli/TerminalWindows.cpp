#include "cli/Terminal.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace nimbo::cli {

namespace {

bool IsConsole(DWORD which, DWORD* mode) {
    const HANDLE h = GetStdHandle(which);
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, mode);
}

// The system's words for an error, without the line end it comes with.
std::string SystemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : "Windows error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) message.pop_back();
    return message;
}

}  // namespace

// Only a console redraws a line in place, and only with its escape sequences switched on
// (Windows 10 and later); a redirected or older standard error gets plain lines.
bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    if (!IsConsole(STD_ERROR_HANDLE, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    return SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::optional<int> StandardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return columns;
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return IsConsole(STD_OUTPUT_HANDLE, &mode);
}

bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return IsConsole(STD_INPUT_HANDLE, &mode);
}

namespace {

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

// A console shows UTF-8 once told to; it is given back its own code page at the end, as
// the console outlives the program. Redirected output is UTF-8, as --json's is.
bool TerminalTakesUtf8() {
    DWORD mode = 0;
    if (consoleCodePage == 0 && (IsConsole(STD_ERROR_HANDLE, &mode) || IsConsole(STD_OUTPUT_HANDLE, &mode))) {
        const UINT before = GetConsoleOutputCP();
        if (before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
            consoleCodePage = before;
            std::atexit(RestoreConsoleCodePage);
        }
    }
    return true;
}

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return SystemMessage(ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(out, bytes.data(), chunk, &written, nullptr)) return SystemMessage(GetLastError());
        bytes.remove_prefix(written);
    }
    return std::nullopt;
}

}  // namespace nimbo::cli
