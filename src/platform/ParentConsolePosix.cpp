#include "platform/ParentConsole.h"

namespace nimbo {

// A POSIX program inherits its parent's standard streams, window or not.
void UseParentConsole() {}

}  // namespace nimbo
