// Which operating system the program runs on, as a person reads it in a report:
// "Linux 6.1.0-18-amd64 x86_64", "Windows 10.0.19045".
#pragma once
#include <string>

namespace nimbo {

std::string OperatingSystemName();

}  // namespace nimbo
