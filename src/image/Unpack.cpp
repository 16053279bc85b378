/*
 * Copies an image read from the device back into the field set, once its version characters match.
 * An order built at compile time drives a single loop: each field's layout row gives its place,
 * and the row's encoding selects how the stored bytes become text, an item index or a tick. A
 * version mismatch ends the work before that loop and is reported in a message naming both
 * versions.
 */
#include "image/Unpack.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "image/ImageLayout.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

using Bytes = std::span<const std::uint8_t, ConfigImage::kSize>;

// The fields that travel back, in the order they are set. The clock fields keep their
// values, and Uploadpctime is not in the image.
inline constexpr std::size_t kCopyCount = kLayoutRowCount - std::size(kClockFields);

// Lists each field by hand or through the numbered helpers, so a new layout row outside the clock
// fields needs an entry here too.
consteval std::array<FieldId, kCopyCount> BuildCopyOrder() {
    std::array<FieldId, kCopyCount> order{};
    std::size_t n = 0;
    auto add = [&](FieldId id) { order[n++] = id; };
    for (FieldId id : {FieldId::Callsign, FieldId::Ssid, FieldId::Latitude, FieldId::Longitude}) add(id);
    for (int b = 1; b <= kBeaconCount; ++b) {
        add(BeaconDest(b));
        add(BeaconRate(b));
        add(BeaconMsg(b));
    }
    // The helpers are passed as function pointers, which gives four octets for each group, the
    // mask before the gateway as in packing.
    for (FieldId (*group)(int) : {Ipaddr, Ipmask, Ipgate, Ipdns}) {
        for (int i = 0; i < 4; ++i) add(group(i));
    }
    for (int s = 1; s <= kServerCount; ++s) {
        add(AprsisServer(s));
        add(AprsisPort(s));
    }
    for (FieldId id : {FieldId::Aprsis_user, FieldId::Aprsis_pass, FieldId::Weather_stationtype, FieldId::APRSIS_enable,
                       FieldId::Weather_dest, FieldId::Weather_txrate_aprsis, FieldId::Weather_comment,
                       FieldId::Ntp_enable, FieldId::Ntp_servername, FieldId::telnet_user, FieldId::telnet_password,
                       FieldId::telnet_port, FieldId::Debug_aprsis, FieldId::Debug_ntp, FieldId::Debug_dns,
                       FieldId::Debug_weather, FieldId::Debug_wunderground, FieldId::WU_enable, FieldId::WU_stationid,
                       FieldId::WU_password, FieldId::WU_normalserver, FieldId::WU_rapidfireserver,
                       FieldId::WU_sendmethod, FieldId::WU_normalrate, FieldId::WU_rapidfirerate}) {
        add(id);
    }
    // Too few entries reach this throw, and too many would index past the array; either way
    // constant evaluation fails and the build stops.
    if (n != kCopyCount) throw "every field that travels back needs exactly one place in the order";
    return order;
}

constexpr std::array<FieldId, kCopyCount> kCopyOrder = BuildCopyOrder();

// The bytes from `offset` up to the first zero byte, but never beyond `width` bytes: a
// field without a terminator ends at its own end, not in the next field.
std::string ReadText(Bytes bytes, std::size_t offset, std::size_t width) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto last = first + static_cast<std::ptrdiff_t>(width);
    return std::string(first, std::find(first, last, std::uint8_t{0}));
}

// Choosing by encoding means that a new Encoding value needs a case here and one in PackField, or
// its fields would not travel both ways.
void UnpackField(const LayoutRow& row, Bytes bytes, FieldSet& fields) {
    const std::uint8_t byte = bytes[row.offset];
    switch (row.encoding) {
        case Encoding::TerminatedText:
        case Encoding::FixedCallsign:
        // The callsign is handed over with its padding: a stored "AB" arrives with four spaces
        // behind it, because only a zero byte ends the text early.
        case Encoding::FixedPosition: fields.SetText(row.id, ReadText(bytes, row.offset, row.width)); break;
        // The subtraction is done in int, and the cast brings it back to 0..255: 0x3C gives 12,
        // and a zero byte gives 208 instead of -48.
        case Encoding::SsidChar: fields.SetText(row.id, std::to_string(static_cast<std::uint8_t>(byte - 0x30))); break;
        case Encoding::UInt8: fields.SetText(row.id, std::to_string(byte)); break;
        case Encoding::UInt16: fields.SetText(row.id, std::to_string(GetU16(bytes, row.offset))); break;
        case Encoding::UInt32: fields.SetText(row.id, std::to_string(GetU32(bytes, row.offset))); break;
        case Encoding::Int32:
            // The cast restores the sign: 0xFFFFFFFF becomes "-1", not "4294967295".
            fields.SetText(row.id, std::to_string(static_cast<std::int32_t>(GetU32(bytes, row.offset))));
            break;
        case Encoding::ItemIndex: fields.SetItemIndex(row.id, byte); break;
        case Encoding::Destination: {
            // Packing stored the item's text and not its index, so the index has to be found again
            // by comparing texts.
            const std::string text = ReadText(bytes, row.offset, row.width);
            const auto items = Items(ItemList::Destination);
            const auto found = std::find(items.begin(), items.end(), text);
            // Any other text leaves the list's selection as it was.
            if (found != items.end()) fields.SetItemIndex(row.id, static_cast<int>(found - items.begin()));
            break;
        }
        // Packing writes 0 or 1, but every nonzero byte counts as ticked.
        case Encoding::Flag: fields.SetChecked(row.id, byte != 0); break;
    }
}

// The message for an image of another configuration version.
std::string VersionMessage(Bytes bytes) {
    std::string device;
    if (bytes[kVersionOffset] == 'v') {
        // Reads offsets 4 to 10 at most and stops at the first zero byte, so "v1.08" and its
        // terminator give "v1.08".
        device = ReadText(bytes, kVersionOffset, 7);
    } else {
        device = "unknown, config version control started in v1.08";
    }
    return "Uncompatible configuration version:\nDevice: " + device + "\nConfigurator: " + std::string(CONFIG_VERSION);
}

}  // namespace

bool UnpackConfigImage(const ConfigImage& image, FieldSet& fields, Dialogs& dialogs) {
    const Bytes bytes = image.Bytes();
    // Only the version's characters are compared, so "v1.091" passes too.
    if (!std::equal(CONFIG_VERSION.begin(), CONFIG_VERSION.end(), bytes.begin() + kVersionOffset)) {
        dialogs.Information(VersionMessage(bytes));
        return false;
    }
    // The dereference needs no null check, because Uploadpctime, the one field without a row, is
    // not in kCopyOrder.
    for (FieldId id : kCopyOrder) UnpackField(*FindLayout(id), bytes, fields);
    return true;
}

}  // namespace nimbo
