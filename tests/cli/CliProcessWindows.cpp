#include "CliProcess.h"

#include <windows.h>

#include <stdexcept>

#include "platform/WideText.h"

namespace nimbo::cli::test {

namespace {

// One argument quoted so that CommandLineToArgvW (and the C runtime) give it back as it is.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring Wide(const std::string& text) {
    const auto wide = WideFromUtf8(text);
    if (!wide) throw std::runtime_error("not UTF-8: " + text);
    return *wide;
}

// The build names the program by a POSIX path when it cross-builds; Wine shows the POSIX
// root as drive Z:.
std::wstring ProgramPath() {
    std::wstring path = Wide(NIMBO_CLI_PATH);
    if (!path.empty() && path[0] == L'/') {
        for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
        path = L"Z:" + path;
    }
    return path;
}

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard stream file");
    return h;
}

// Windows programs end their text lines with CR LF; the tests compare lines.
std::string Lines(std::string text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& scratch) {
    // Names of each run's own: Wine may still hold the last run's files for a moment after
    // its process ended, and a file deleted then would take the next run's output with it.
    static int runs = 0;
    const std::string n = std::to_string(++runs);
    const std::string outPath = scratch + "\\.stdout-" + n;
    const std::string errPath = scratch + "\\.stderr-" + n;
    const std::wstring program = ProgramPath();
    std::wstring commandLine = Quoted(program);
    for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(Wide(outPath), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(Wide(errPath), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " NIMBO_CLI_PATH);

    CliRun run;
    DWORD code = 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.out = Lines(ReadFile(outPath));
    run.err = Lines(ReadFile(errPath));
    return run;
}

CliRun RunCliOnTerminal(const std::vector<std::string>&, const std::string&) {
    throw std::runtime_error("no console to run nimbo-cli on in this test");
}

}  // namespace nimbo::cli::test
