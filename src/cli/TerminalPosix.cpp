#include "cli/Terminal.h"

#include <unistd.h>

namespace nimbo::cli {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace nimbo::cli
