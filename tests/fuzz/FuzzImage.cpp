// A configuration image as a device may hold it: unpacked into a fresh window, packed
// again, and unpacked once more.
//
// Invariants: an image of another version changes no setting; the settings an image
// unpacks to are numbers where numbers belong (the only conversion error packing them may
// raise is for a stored 32-bit number beyond the integers a field converts, which the
// error box then names); when they pack, the packed image unpacks to the same settings,
// but for the stored forms that packing gives them (the callsign and the APRS-IS user in
// capitals, the callsign filled with spaces to its 6 characters), and packs to the same
// bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "image/Unpack.h"
#include "seams/ConversionError.h"
#include "support/ScriptedDialogs.h"

namespace {

const nimbo::FixedClock kClock{nimbo::UtcTime{2011, 5, 6, 7, 8, 9}, 1300000000};

// Plain decimal digits of a number above 2147483647.
bool IsBeyondInt32(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stoull(text) > 2147483647ULL;
}

std::string Capitals(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The settings as packing stores them.
nimbo::MemoryFieldSet StoredForm(const nimbo::MemoryFieldSet& fields) {
    using nimbo::FieldId;
    nimbo::MemoryFieldSet stored = fields;
    std::string callsign = Capitals(fields.Text(FieldId::Callsign));
    if (callsign.size() < 6) callsign.resize(6, ' ');
    stored.SetText(FieldId::Callsign, callsign);
    stored.SetText(FieldId::Aprsis_user, Capitals(fields.Text(FieldId::Aprsis_user)));
    return stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbo;
    using namespace nimbo::fuzz;
    ConfigImage image;
    std::copy_n(data, std::min(size, ConfigImage::kSize), image.Bytes().begin());

    MemoryFieldSet fields(kClock);
    const MemoryFieldSet fresh = fields;
    test::ScriptedDialogs dialogs;
    if (!UnpackConfigImage(image, fields, dialogs)) {
        FUZZ_CHECK(FirstDifference(fields, fresh).empty(), "a refused image changed " + FirstDifference(fields, fresh));
        FUZZ_CHECK(dialogs.shown.size() == 1 && dialogs.shown[0].kind == "information",
                   "a refused image must say why, once");
        return 0;
    }
    FUZZ_CHECK(dialogs.shown.empty(), "an accepted image showed " + dialogs.shown.front().text);

    ConfigImage packed;
    bool packs = false;
    try {
        packs = static_cast<bool>(PackConfigImage(fields, packed, dialogs, kClock));
    } catch (const ConversionError& e) {
        FUZZ_CHECK(IsBeyondInt32(e.text()), std::string("an unpacked setting is no number: ") + e.what());
        return 0;
    }
    // Settings the device holds may break the rules a window enforces; the user is told
    // which one, as with any typed value.
    if (!packs) {
        FUZZ_CHECK(dialogs.shown.size() == 1 && dialogs.shown[0].kind == "information",
                   "a refused packing must say why, once");
        return 0;
    }

    MemoryFieldSet back(kClock);
    FUZZ_CHECK(UnpackConfigImage(packed, back, dialogs), "a packed image is refused");
    const MemoryFieldSet stored = StoredForm(fields);
    FUZZ_CHECK(FirstDifference(back, stored).empty(), "pack and unpack changed " + FirstDifference(back, stored));

    ConfigImage repacked;
    FUZZ_CHECK(PackConfigImage(back, repacked, dialogs, kClock), "settings that packed once are refused");
    FUZZ_CHECK(repacked == packed, "packing the same settings twice gave other bytes");
    return 0;
}
