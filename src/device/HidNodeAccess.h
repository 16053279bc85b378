// Whether this user may open a HID device path, as far as the platform can tell without
// opening it, and what the user can do about a device that is refused.
#pragma once
#include <string>
#include <string_view>

namespace nimbo {

// False only when the platform knows for sure that an opening would be refused for lack of
// permission; a path it cannot judge counts as openable and the opening decides.
bool MayOpenHidPath(const std::string& path);

// How this user gets access to a Nimbo that is there but refused, in one sentence.
std::string_view NoAccessRemedy();

}  // namespace nimbo
