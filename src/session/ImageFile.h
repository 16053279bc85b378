// A configuration image kept in a file of its own, exactly the 2048 bytes of the device.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/ConfigImage.h"
#include "seams/UserText.h"

namespace nimbo {

// An image file that cannot be read or is no image; text() is what the user is shown.
class ImageFileError : public UserTextError {
public:
    using UserTextError::UserTextError;
};

// Throws ImageFileError: "Unable to read <path>" when the path is no readable regular file,
// "<path> is not a configuration image of 2048 bytes" when its size differs; the reason
// says why. "-" is standard input, named so in the messages.
ConfigImage ReadImageFile(const std::string& path);

// The image those bytes hold; nullopt when they are not 2048.
std::optional<ConfigImage> ImageOf(std::span<const std::uint8_t> bytes);

// Replaces the file in one step; on failure the old file stays as it was and
// FileWriteError ("Unable to write to <path>") is thrown.
void WriteImageFile(const std::string& path, const ConfigImage& image);

}  // namespace nimbo
