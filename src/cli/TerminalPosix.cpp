#include "cli/Terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nimbo::cli {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<int> StandardErrorColumns() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return static_cast<int>(size.ws_col);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

namespace {

// "UTF-8", "utf8", "en_US.UTF-8", "de_DE.utf8": any spelling of the character set's name.
bool NamesUtf8(std::string_view name) {
    std::string letters;
    for (char ch : name) {
        if (ch != '-' && ch != '_') letters += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return letters.find("utf8") != std::string::npos;
}

}  // namespace

// Asked of a locale object, so the program's own locale (the C one, which its parsing
// relies on) stays as it is. A locale that is named but not installed here still tells
// by its name what the terminal takes.
bool TerminalTakesUtf8() {
    if (const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const bool utf8 = NamesUtf8(::nl_langinfo_l(CODESET, user));
        ::freelocale(user);
        return utf8;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return NamesUtf8(value);
    }
    return false;
}

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::string(std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

}  // namespace nimbo::cli
