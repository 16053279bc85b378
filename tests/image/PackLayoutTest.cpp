// Where packing puts each field and how it encodes it.
#include "ImageFixture.h"

#include "seams/Bytes.h"

namespace nimbo::test {
namespace {

using PackLayout = ImageTest;

TEST_F(PackLayout, FreshWindowPacksAndSeals) {
    ASSERT_TRUE(Pack());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(At(4, 6), BytesOf(std::string_view("v1.09\0", 6)));
    EXPECT_EQ(At(1124, 4), BytesOf(std::string_view("END\0", 4)));
    EXPECT_EQ(GetU32(image.Bytes(), 0), image.ComputeChecksum());
}

TEST_F(PackLayout, CallsignIsPaddedUpperCasedAndFollowedBySsid) {
    fields.SetText(FieldId::Callsign, "ab1");
    fields.SetText(FieldId::Ssid, "4");
    ASSERT_TRUE(Pack());
    EXPECT_EQ(At(14, 8), (std::vector<std::uint8_t>{0x41, 0x42, 0x31, 0x20, 0x20, 0x20, 0x34, 0x00}));
}

}  // namespace
}  // namespace nimbo::test
