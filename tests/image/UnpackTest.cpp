// The version check of a read image and the conversion of each stored field.
#include "ImageFixture.h"

namespace nimbo::test {
namespace {

using Unpacking = ImageTest;

TEST_F(Unpacking, AllZeroImageFailsTheVersionCheckAndChangesNothing) {
    fields.SetText(FieldId::Callsign, "KEEP");
    EXPECT_FALSE(Unpack());
    EXPECT_EQ(Message(),
              "Uncompatible configuration version:\nDevice: unknown, config version control started in v1.08"
              "\nConfigurator: v1.09");
    EXPECT_EQ(fields.Text(FieldId::Callsign), "KEEP");
}

TEST_F(Unpacking, PackedImageComesBack) {
    fields.SetText(FieldId::Callsign, "sp9abc");
    ASSERT_TRUE(Pack());
    MemoryFieldSet target(clock);
    target.SetText(FieldId::Callsign, "");
    ASSERT_TRUE(UnpackConfigImage(image, target, dialogs));
    EXPECT_EQ(target.Text(FieldId::Callsign), "SP9ABC");
}

}  // namespace
}  // namespace nimbo::test
