/*
 * Validates the fields and writes them into a cleared image in a single pass: each pack step is
 * matched with its layout row, and the row's encoding decides how the value is checked and stored.
 * The first step that returns a message ends the pass and leaves the image partly filled and
 * unsealed. The beacon flags, end marker and write id follow once the steps have passed, and the
 * checksum comes last because it covers them.
 */
#include "image/Pack.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "image/FieldRules.h"
#include "image/ImageLayout.h"
#include "image/PackSteps.h"
#include "image/WriteId.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

using Bytes = std::span<std::uint8_t, ConfigImage::kSize>;

// Copies at most `room` characters; the bytes after them stay as they are (zero in a
// cleared image), so nothing lands outside the field.
void StoreChars(Bytes bytes, std::size_t offset, std::size_t room, std::string_view text) {
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The range rules count as passed here, since PackNumber applies them to the converted value.
bool TextPasses(Rule rule, std::string_view text) {
    switch (rule) {
        case Rule::NotEmpty: return !text.empty();
        case Rule::Latitude: return IsLatitude(text);
        case Rule::Longitude: return IsLongitude(text);
        case Rule::Characters: return HasOnlyPrintable(text);
        case Rule::None:
        case Rule::Range:
        case Rule::RangeOrEmpty: return true;
    }
    return true;
}

std::string TooLongMessage(const std::string& name, std::size_t room) {
    return name + " - too long (max " + std::to_string(room) + " characters).";
}

// The rule is checked before the length, so a text that breaks both gets the rule's message.
// Nothing is written until both have passed.
std::optional<std::string> PackText(const PackStep& step, const LayoutRow& row, const FieldSet& fields, Bytes bytes) {
    std::string text = fields.Text(step.id);
    if (!TextPasses(step.rule, text)) return step.message;
    const std::size_t room = TextRoom(row);
    if (text.size() > room) return TooLongMessage(step.name, room);
    if (row.upperCase) text = UpperCase(text);
    // The spaces go in first and the characters then overwrite them: "AB" is stored as "AB" and
    // four spaces. Without this the rest of the field would stay zero.
    if (row.encoding == Encoding::FixedCallsign) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(row.offset), row.width, ' ');
    StoreChars(bytes, row.offset, room, text);
    return std::nullopt;
}

std::optional<std::string> PackNumber(const PackStep& step, const LayoutRow& row, const FieldSet& fields, Bytes bytes) {
    const std::string text = fields.Text(step.id);
    // Returning before the conversion leaves the zeros of the cleared image in place, so an empty
    // server port is stored as 0.
    if (step.rule == Rule::RangeOrEmpty && text.empty()) return std::nullopt;
    const std::int32_t value = FieldToInt(step.id, text);
    if ((step.rule == Rule::Range || step.rule == Rule::RangeOrEmpty) && (value < step.low || value > step.high)) {
        return step.message;
    }
    // Keeps the two's complement pattern of a negative value, so -1 in an Int32 field is stored as
    // four 0xFF bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    switch (row.encoding) {
        // SSID 12 becomes 0x3C; the step's range of 0 to 15 keeps the byte within 0x30 to 0x3F.
        case Encoding::SsidChar: bytes[row.offset] = static_cast<std::uint8_t>('0' + bits); break;
        case Encoding::UInt8: bytes[row.offset] = static_cast<std::uint8_t>(bits & 0xFFu); break;
        case Encoding::UInt16: PutU16(bytes, row.offset, static_cast<std::uint16_t>(bits & 0xFFFFu)); break;
        default: PutU32(bytes, row.offset, bits); break;
    }
    return std::nullopt;
}

void PackDestination(const LayoutRow& row, const FieldSet& fields, Bytes bytes) {
    const auto items = Items(ItemList::Destination);
    const int index = fields.ItemIndex(row.id);
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;  // no selection: 8 zero bytes
    // Leaving out the last byte keeps it zero: "BEACON0" fills seven of the eight bytes.
    StoreChars(bytes, row.offset, row.width - 1, items[static_cast<std::size_t>(index)]);
}

// Checks one field and stores it at its place; the message of a failed check, if any.
std::optional<std::string> PackField(const PackStep& step, const FieldSet& fields, Bytes bytes) {
    // FindLayout returns null for Uploadpctime, so no pack step may name that field.
    const LayoutRow& row = *FindLayout(step.id);
    switch (row.encoding) {
        case Encoding::TerminatedText:
        case Encoding::FixedCallsign:
        case Encoding::FixedPosition: return PackText(step, row, fields, bytes);
        case Encoding::SsidChar:
        case Encoding::UInt8:
        case Encoding::UInt16:
        case Encoding::UInt32:
        case Encoding::Int32: return PackNumber(step, row, fields, bytes);
        case Encoding::Destination: PackDestination(row, fields, bytes); break;
        case Encoding::ItemIndex:
            // An index of -1 ends up as 0xFF.
            bytes[row.offset] = static_cast<std::uint8_t>(static_cast<unsigned>(fields.ItemIndex(row.id)) & 0xFFu);
            break;
        case Encoding::Flag: bytes[row.offset] = fields.Checked(row.id) ? 1 : 0; break;
    }
    return std::nullopt;
}

}  // namespace

PackResult PackConfigImage(const FieldSet& fields, ConfigImage& image, Dialogs& dialogs, const Clock& clock) {
    image.Clear();
    const Bytes bytes = image.Bytes();
    StoreChars(bytes, kVersionOffset, kVersionWidth - 1, CONFIG_VERSION);

    for (const PackStep& step : PackSteps()) {
        if (std::optional<std::string> message = PackField(step, fields, bytes)) {
            dialogs.Information(*message);
            return {FieldFailure{step.id, std::move(*message)}};
        }
    }

    // Set for all eight beacons, whatever their fields hold.
    for (int n = 1; n <= kBeaconCount; ++n) bytes[BeaconRecordOffset(n) + kBeaconFlagInRecord] = 1;
    StoreChars(bytes, kEndMarkerOffset, kEndMarker.size(), kEndMarker);
    PutU16(bytes, kWriteIdOffset, DrawWriteId(clock.CalendarSeconds()));
    image.Seal();
    return {};
}

}  // namespace nimbo
