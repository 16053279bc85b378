/*
 * Joins three uname fields with spaces, or gives "unknown" when the call fails.
 */
#include "SystemName.h"

#include <sys/utsname.h>

namespace nimbo {

std::string OperatingSystemName() {
    struct utsname name {};
    if (::uname(&name) != 0) return "unknown";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace nimbo
