/*
 * Matches one argument against an option name, leaving the index on the last argument used.
 */
#include "CommandLine.h"

namespace nimbo {

std::optional<std::string> OptionValue(std::span<const std::string> args, std::size_t& i, std::string_view name) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
        ++i;
        return args[i];
    }
    // The '=' test keeps "--output=x" from matching "--out"; "--out=" yields an empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        return arg.substr(name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace nimbo
