// What the command-line programs share in reading their arguments.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

// A command line that does not fit the usage; what() says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of option `name` when args[i] is "--name VALUE" or "--name=VALUE", nullopt
// when args[i] is another argument. Advances `i` past the value it took; throws
// UsageError "<name> needs a value" when the value is missing.
std::optional<std::string> OptionValue(std::span<const std::string> args, std::size_t& i, std::string_view name);

}  // namespace nimbo

namespace nimbo {

// The program's arguments after its name, as UTF-8: on Windows they are taken from the
// UTF-16 command line, since argv holds them in the system's 8-bit code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace nimbo
