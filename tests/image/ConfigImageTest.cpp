// The image checksum: which bytes it covers and how it is stored.
#include <gtest/gtest.h>

#include <cstddef>

#include "image/ConfigImage.h"
#include "seams/Bytes.h"

namespace nimbo {
namespace {

// The version text starts at byte 4, just past the four checksum bytes.
ConfigImage VersionOnly() {
    ConfigImage image;
    for (std::size_t i = 0; i < CONFIG_VERSION.size(); ++i) image.Bytes()[4 + i] = static_cast<std::uint8_t>(CONFIG_VERSION[i]);
    return image;
}

// 318 is 0x13E, stored low byte first: 0x3E + 1 * 256.
TEST(ConfigImageChecksum, VersionOnlyImageSumsTo318) {
    ConfigImage image = VersionOnly();
    image.Seal();
    EXPECT_EQ(image.Bytes()[0], 0x3E);
    EXPECT_EQ(image.Bytes()[1], 0x01);
    EXPECT_EQ(image.Bytes()[2], 0x00);
    EXPECT_EQ(image.Bytes()[3], 0x00);
}

TEST(ConfigImageChecksum, CoversBytes4To1127Only) {
    const std::uint32_t base = VersionOnly().ComputeChecksum();
    // Offsets on both sides of the summed range; Seal must also overwrite a stale 0xAB in the
    // checksum bytes themselves.
    for (std::size_t at : {0u, 1u, 2u, 3u, 1128u, 1500u, 2047u}) {
        ConfigImage image = VersionOnly();
        image.Bytes()[at] = 0xAB;
        EXPECT_EQ(image.ComputeChecksum(), base) << "byte " << at;
        image.Seal();
        EXPECT_EQ(GetU32(image.Bytes(), 0), base) << "byte " << at;
    }
    // 4 and 1127 are the first and last bytes summed, so an off-by-one at either end fails here.
    for (std::size_t at : {4u, 11u, 500u, 1127u}) {
        ConfigImage image = VersionOnly();
        ++image.Bytes()[at];
        EXPECT_EQ(image.ComputeChecksum(), base + 1) << "byte " << at;
    }
}

// Bytes 4 to 1127 are 1124 bytes, giving 286620, which a 16-bit sum could not hold.
TEST(ConfigImageChecksum, FullImageDoesNotOverflow) {
    ConfigImage image;
    for (auto& b : image.Bytes()) b = 0xFF;
    image.Seal();
    EXPECT_EQ(GetU32(image.Bytes(), 0), 1124u * 255u);
}

}  // namespace
}  // namespace nimbo
