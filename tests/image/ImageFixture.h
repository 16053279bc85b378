// A freshly opened window's field set, a fixed clock and scripted dialogs for image tests.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "image/Unpack.h"
#include "seams/Clock.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::test {

// Moves one in-memory image between a field set and scripted dialogs, so a test can set fields,
// call Pack and read raw bytes with At, or write bytes with Put and call Unpack. Both directions
// share the same image, so an Unpack after a Pack reads what was just packed. Put changes only the
// bytes it is given and adds no terminator or checksum.
class ImageTest : public ::testing::Test {
protected:
    // Declared before fields, which is built from it; members are constructed in this order.
    FixedClock clock{UtcTime{2011, 5, 6, 7, 8, 9}, 1300000000};
    MemoryFieldSet fields{clock};
    ScriptedDialogs dialogs;
    ConfigImage image;

    bool Pack() { return static_cast<bool>(PackConfigImage(fields, image, dialogs, clock)); }
    bool Unpack() { return UnpackConfigImage(image, fields, dialogs); }

    // The text of the only box shown, or "" when none was shown.
    std::string Message() const {
        // A second box fails the test, yet the first text is still returned.
        EXPECT_LE(dialogs.shown.size(), 1u);
        if (dialogs.shown.empty()) return {};
        EXPECT_EQ(dialogs.shown[0].kind, "information");
        return dialogs.shown[0].text;
    }

    std::vector<std::uint8_t> At(std::size_t offset, std::size_t count) const {
        const auto bytes = image.Bytes();
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

    void Put(std::size_t offset, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) image.Bytes()[offset + i] = static_cast<std::uint8_t>(text[i]);
    }
};

inline std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace nimbo::test
