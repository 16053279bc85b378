// Where packing puts each field and how it encodes it.
#include "ImageFixture.h"

#include <algorithm>
#include <array>

#include "image/ImageLayout.h"
#include "image/WriteId.h"
#include "seams/Bytes.h"

namespace nimbo::test {
namespace {

using PackLayout = ImageTest;

// Sets fields, packs them and compares the image's raw bytes with expected values at literal
// offsets, so moving a stored field shows up as a failure. Two tests go by the layout table
// instead: one checks that bytes belonging to no field stay zero, the other that the rows do not
// overlap. A test that packs more than once reuses the same image, and so relies on packing to
// clear it first.
TEST_F(PackLayout, FreshWindowPacksAndSeals) {
    ASSERT_TRUE(Pack());
    EXPECT_TRUE(dialogs.shown.empty());
    // The explicit length keeps the closing zero in the view; built from the pointer alone, the
    // view would stop after five characters.
    EXPECT_EQ(At(4, 6), BytesOf(std::string_view("v1.09\0", 6)));
    EXPECT_EQ(At(1124, 4), BytesOf(std::string_view("END\0", 4)));
    EXPECT_EQ(GetU32(image.Bytes(), 0), image.ComputeChecksum());
    EXPECT_EQ(GetU16(image.Bytes(), 12), DrawWriteId(clock.CalendarSeconds()));
    // The end marker fills bytes 1124 to 1127, which lie in page 35 (bytes 1120 to 1151 with
    // 32-byte pages), so everything from page 36 on must be zero.
    for (std::size_t page = 36; page < ConfigImage::kPageCount; ++page) {
        const auto bytes = image.Page(page);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) << "page " << page;
    }
}

TEST_F(PackLayout, BytesOfNoFieldStayZeroWhenEveryTextFillsItsRoom) {
    for (const LayoutRow& row : kImageLayout) {
        if (row.encoding == Encoding::TerminatedText || row.encoding == Encoding::FixedCallsign) {
            // Filling each text to its limit makes a write that runs one byte too far land on a
            // neighbour or on a byte that must stay zero.
            fields.SetText(row.id, std::string(TextRoom(row), 'z'));
        }
    }
    ASSERT_TRUE(Pack()) << Message();

    // Marks each byte that a field or a fixed mark may write. Whatever is left unmarked is padding
    // and must be zero after packing.
    std::array<bool, ConfigImage::kSize> owned{};
    auto own = [&](std::size_t offset, std::size_t width) { std::fill_n(owned.begin() + static_cast<std::ptrdiff_t>(offset), width, true); };
    own(0, 4);
    own(kVersionOffset, kVersionWidth);
    own(kWriteIdOffset, 2);
    own(kEndMarkerOffset, kEndMarker.size());
    // The beacon flags are marked here, apart from the table's rows, because packing writes them
    // without any field of the window behind them.
    for (int n = 1; n <= kBeaconCount; ++n) own(BeaconRecordOffset(n) + kBeaconFlagInRecord, 1);
    for (const LayoutRow& row : kImageLayout) own(row.offset, row.width);
    for (std::size_t i = 0; i < ConfigImage::kSize; ++i) {
        if (!owned[i]) {
            EXPECT_EQ(image.Bytes()[i], 0) << "byte " << i;
        }
    }
    // A full terminated text still ends with its zero byte.
    for (const LayoutRow& row : kImageLayout) {
        if (row.encoding == Encoding::TerminatedText) {
            // A beacon message, for example, has a 65-byte row and room for 64 letters, so the
            // byte checked is the 65th.
            EXPECT_EQ(image.Bytes()[row.offset + row.width - 1], 0) << row.offset;
        }
    }
}

TEST_F(PackLayout, CallsignIsPaddedUpperCasedAndFollowedBySsid) {
    fields.SetText(FieldId::Callsign, "ab1");
    fields.SetText(FieldId::Ssid, "4");
    ASSERT_TRUE(Pack());
    // Bytes 14 to 19 hold the callsign padded with spaces (0x20) and no terminator, byte 20 holds
    // the SSID as 0x30 + 4, and byte 21 stays zero.
    EXPECT_EQ(At(14, 8), (std::vector<std::uint8_t>{0x41, 0x42, 0x31, 0x20, 0x20, 0x20, 0x34, 0x00}));
}

TEST_F(PackLayout, SsidIsStoredAfterTheDigitZero) {
    // The stored byte is 0x30 plus the number, not the text's digits: 10 gives 0x3A and 15 gives
    // 0x3F. A leading space and a $ prefix for hexadecimal are accepted on the way in.
    const struct {
        const char* text;
        std::uint8_t byte;
    } cases[] = {{"0", 0x30}, {"9", 0x39}, {"10", 0x3A}, {"15", 0x3F}, {" 7", 0x37}, {"$F", 0x3F}};
    for (const auto& c : cases) {
        fields.SetText(FieldId::Ssid, c.text);
        ASSERT_TRUE(Pack()) << c.text;
        EXPECT_EQ(image.Bytes()[20], c.byte) << c.text;
    }
}

TEST_F(PackLayout, CallsignOfSpacesIsStoredAsSpaces) {
    // Two spaces are not an empty callsign, so they pass the check and are padded to six.
    fields.SetText(FieldId::Callsign, "  ");
    ASSERT_TRUE(Pack());
    EXPECT_EQ(At(14, 6), BytesOf("      "));
}

TEST_F(PackLayout, BeaconRecordsLieAtTheirOffsets) {
    const struct {
        // Records are 80 bytes apart, starting at 312. Within a record the destination is at +0,
        // the rate at +8, the message at +12 and the flag at +77, so record 8 starts at 312 + 7 *
        // 80 = 872 and its flag is at 949.
        std::size_t dest, rate, msg, flag;
    } offsets[] = {{312, 320, 324, 389}, {392, 400, 404, 469}, {472, 480, 484, 549}, {552, 560, 564, 629},
                   {632, 640, 644, 709}, {712, 720, 724, 789}, {792, 800, 804, 869}, {872, 880, 884, 949}};
    for (int n = 1; n <= 8; ++n) {
        // Odd beacons select item 1 and even ones item 0, so neighbouring records differ and a
        // record written to the wrong place is noticed.
        fields.SetItemIndex(BeaconDest(n), n % 2);
        fields.SetText(BeaconRate(n), std::to_string(100 + n));
        fields.SetText(BeaconMsg(n), "msg" + std::to_string(n));
    }
    ASSERT_TRUE(Pack());
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto& o = offsets[n - 1];
        // Adding '\0' to the string appends a real zero byte, making the seven letters fill the
        // eight-byte destination.
        EXPECT_EQ(At(o.dest, 8), BytesOf(std::string(n % 2 ? "APQK020" : "BEACON0") + '\0'));
        EXPECT_EQ(GetU32(image.Bytes(), o.rate), static_cast<std::uint32_t>(100 + n));
        EXPECT_EQ(At(o.msg, 5), BytesOf("msg" + std::to_string(n) + '\0'));
        EXPECT_EQ(image.Bytes()[o.flag], 1);
    }
}

TEST_F(PackLayout, BeaconWithEmptyMessageKeepsDestinationRateAndFlag) {
    // An empty message does not switch the beacon off: the rest of its record is still written,
    // flag included.
    fields.SetText(BeaconMsg(1), "");
    ASSERT_TRUE(Pack());
    EXPECT_EQ(At(312, 8), BytesOf(std::string_view("APQK020\0", 8)));
    EXPECT_EQ(GetU32(image.Bytes(), 320), 5u);
    EXPECT_EQ(At(324, 65), std::vector<std::uint8_t>(65, 0));
    EXPECT_EQ(image.Bytes()[389], 1);
}

TEST_F(PackLayout, ListsWithoutSelection) {
    fields.SetItemIndex(FieldId::Weather_dest, -1);
    fields.SetItemIndex(BeaconDest(1), -1);
    fields.SetItemIndex(FieldId::Weather_stationtype, -1);
    fields.SetItemIndex(FieldId::Debug_dns, -1);
    fields.SetItemIndex(FieldId::WU_sendmethod, -1);
    ASSERT_TRUE(Pack());
    // A destination is stored as text, so no selection becomes eight zero bytes. The other lists
    // store an index in one byte, where -1 becomes 0xFF.
    EXPECT_EQ(At(45, 8), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(At(312, 8), std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(image.Bytes()[44], 0xFF);
    EXPECT_EQ(image.Bytes()[984], 0xFF);
    EXPECT_EQ(image.Bytes()[1121], 0xFF);
}

TEST_F(PackLayout, ListsStoreTheirItemIndex) {
    fields.SetItemIndex(FieldId::Weather_stationtype, 10);
    fields.SetItemIndex(FieldId::APRSIS_enable, 1);
    fields.SetItemIndex(FieldId::Weather_dest, 0);
    fields.SetItemIndex(FieldId::Debug_aprsis, 0);
    fields.SetItemIndex(FieldId::Debug_wunderground, 0);
    fields.SetItemIndex(FieldId::WU_enable, 1);
    fields.SetItemIndex(FieldId::WU_sendmethod, 1);
    ASSERT_TRUE(Pack());
    EXPECT_EQ(image.Bytes()[44], 10);
    EXPECT_EQ(image.Bytes()[93], 1);
    EXPECT_EQ(At(45, 8), BytesOf(std::string_view("BEACON0\0", 8)));
    // Of these nine bytes the test sets only those of Debug_aprsis and Debug_wunderground; the
    // others come from what a fresh window selects.
    EXPECT_EQ(At(980, 9), (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(image.Bytes()[990], 1);
    EXPECT_EQ(image.Bytes()[1121], 1);
}

TEST_F(PackLayout, NumbersAtTheirOffsets) {
    // The rows are address, mask, gateway and DNS, in the order of the calls below. Both "007" and
    // "$21" check the conversion: they are stored as 7 and 0x21.
    const char* octets[4][4] = {{"10", "11", "12", "13"}, {"255", "254", "0", "007"}, {"20", "21", "22", "23"}, {"30", "31", "32", "$21"}};
    for (int i = 0; i < 4; ++i) {
        fields.SetText(Ipaddr(i), octets[0][i]);
        fields.SetText(Ipmask(i), octets[1][i]);
        fields.SetText(Ipgate(i), octets[2][i]);
        fields.SetText(Ipdns(i), octets[3][i]);
    }
    fields.SetText(FieldId::Weather_txrate_aprsis, "1440");
    fields.SetText(FieldId::Rtcyear, "2011");
    fields.SetText(FieldId::Rtcmin, "-1");
    fields.SetText(FieldId::WU_normalrate, "240");
    fields.SetText(FieldId::WU_rapidfirerate, "60");
    fields.SetText(BeaconRate(2), "$5A0");
    ASSERT_TRUE(Pack());
    // Gateway comes before the mask in the image.
    EXPECT_EQ(At(273, 16), (std::vector<std::uint8_t>{10, 11, 12, 13, 20, 21, 22, 23, 255, 254, 0, 7, 30, 31, 32, 0x21}));
    EXPECT_EQ(GetU32(image.Bytes(), 56), 1440u);
    EXPECT_EQ(GetU32(image.Bytes(), 292), 2011u);
    // The minute is stored as a four-byte two's complement number, so -1 sets all 32 bits.
    EXPECT_EQ(GetU32(image.Bytes(), 308), 0xFFFFFFFFu);
    EXPECT_EQ(image.Bytes()[1122], 240);
    EXPECT_EQ(image.Bytes()[1123], 60);
    EXPECT_EQ(GetU32(image.Bytes(), 400), 1440u);
}

TEST_F(PackLayout, ClockFieldsAsEntered) {
    ASSERT_TRUE(Pack());
    // Year, month, day, hour and minute take four bytes each from 292. The clock's seconds (9)
    // have no place, as the first beacon record starts right after, at 312.
    EXPECT_EQ(GetU32(image.Bytes(), 292), 2011u);
    EXPECT_EQ(GetU32(image.Bytes(), 296), 5u);
    EXPECT_EQ(GetU32(image.Bytes(), 300), 6u);
    EXPECT_EQ(GetU32(image.Bytes(), 304), 7u);
    EXPECT_EQ(GetU32(image.Bytes(), 308), 8u);
}

TEST_F(PackLayout, TelnetPortTakesItsTwoBytes) {
    const struct {
        const char* text;
        std::uint16_t stored;
    } cases[] = {{"23", 23}, {"0", 0}, {"65535", 65535}, {"$FFFF", 65535}};
    // The port has only bytes 978 and 979, so 65535 is the largest value that survives; the next
    // field starts at 980.
    for (const auto& c : cases) {
        fields.SetText(FieldId::telnet_port, c.text);
        ASSERT_TRUE(Pack()) << c.text;
        EXPECT_EQ(GetU16(image.Bytes(), 978), c.stored) << c.text;
    }
}

TEST_F(PackLayout, ServerNamesAndPorts) {
    fields.SetText(AprsisServer(1), "one.example");
    // An empty port is stored as 0, the same as the "0" given for server 3, so the image cannot
    // tell the two apart.
    fields.SetText(AprsisPort(1), "");
    fields.SetText(AprsisServer(2), "two");
    fields.SetText(AprsisPort(2), "65535");
    fields.SetText(AprsisServer(3), "three");
    fields.SetText(AprsisPort(3), "0");
    ASSERT_TRUE(Pack());
    EXPECT_EQ(At(130, 12), BytesOf(std::string_view("one.example\0", 12)));
    // The spacing is uneven: port 1 starts 34 bytes after its server name, ports 2 and 3 start 32
    // bytes after theirs. No single stride gives these offsets from the server number.
    EXPECT_EQ(GetU32(image.Bytes(), 164), 0u);
    EXPECT_EQ(At(168, 4), BytesOf(std::string_view("two\0", 4)));
    EXPECT_EQ(GetU32(image.Bytes(), 200), 65535u);
    EXPECT_EQ(At(204, 6), BytesOf(std::string_view("three\0", 6)));
    EXPECT_EQ(GetU32(image.Bytes(), 236), 0u);
}

TEST_F(PackLayout, TextsAtTheirOffsets) {
    fields.SetText(FieldId::Aprsis_user, "sp9abc-1");
    fields.SetText(FieldId::Aprsis_pass, "AbC");
    fields.SetText(FieldId::Latitude, "9959.99S");
    fields.SetText(FieldId::Longitude, "17959.99W");
    fields.SetText(FieldId::Weather_comment, "Nimbo ~");
    fields.SetText(FieldId::Ntp_servername, "ntp");
    fields.SetText(FieldId::telnet_user, "u");
    fields.SetText(FieldId::telnet_password, "p");
    fields.SetText(FieldId::WU_stationid, "IDx");
    fields.SetText(FieldId::WU_password, "pw");
    fields.SetText(FieldId::WU_normalserver, "n.example");
    fields.SetText(FieldId::WU_rapidfireserver, "r.example");
    ASSERT_TRUE(Pack());
    // The user name is stored in upper case, while the password below keeps its case.
    EXPECT_EQ(At(96, 9), BytesOf(std::string_view("SP9ABC-1\0", 9)));
    EXPECT_EQ(At(113, 4), BytesOf(std::string_view("AbC\0", 4)));
    EXPECT_EQ(At(22, 9), BytesOf(std::string_view("9959.99S\0", 9)));
    EXPECT_EQ(At(31, 10), BytesOf(std::string_view("17959.99W\0", 10)));
    EXPECT_EQ(At(60, 8), BytesOf(std::string_view("Nimbo ~\0", 8)));
    EXPECT_EQ(At(241, 4), BytesOf(std::string_view("ntp\0", 4)));
    EXPECT_EQ(At(952, 2), BytesOf(std::string_view("u\0", 2)));
    EXPECT_EQ(At(965, 2), BytesOf(std::string_view("p\0", 2)));
    EXPECT_EQ(At(991, 4), BytesOf(std::string_view("IDx\0", 4)));
    EXPECT_EQ(At(1016, 3), BytesOf(std::string_view("pw\0", 3)));
    EXPECT_EQ(At(1041, 10), BytesOf(std::string_view("n.example\0", 10)));
    EXPECT_EQ(At(1081, 10), BytesOf(std::string_view("r.example\0", 10)));
}

TEST_F(PackLayout, NtpFlag) {
    ASSERT_TRUE(Pack());
    EXPECT_EQ(image.Bytes()[240], 1);
    fields.SetChecked(FieldId::Ntp_enable, false);
    ASSERT_TRUE(Pack());
    EXPECT_EQ(image.Bytes()[240], 0);
}

TEST_F(PackLayout, RepackingClearsTheImageFirst) {
    fields.SetText(BeaconMsg(5), "a long message that fills many bytes");
    ASSERT_TRUE(Pack());
    fields.SetText(BeaconMsg(5), "x");
    ASSERT_TRUE(Pack());
    // Without the clearing, the tail of the long message would still follow "x" and its zero, so
    // the whole 65-byte field is compared and not just the text.
    EXPECT_EQ(At(644, 65), [] {
        std::vector<std::uint8_t> v(65, 0);
        v[0] = 'x';
        return v;
    }());
}

TEST_F(PackLayout, WriteIdDependsOnTheSecondOnly) {
    ASSERT_TRUE(Pack());
    const std::uint16_t first = GetU16(image.Bytes(), 12);
    // The clock has not moved between these two packings, so the id must repeat; nothing else,
    // such as a counter, may feed it.
    ASSERT_TRUE(Pack());
    EXPECT_EQ(GetU16(image.Bytes(), 12), first);
    // The values include a negative one and one above 2147483647, to show that the id stays within
    // 0 to 9999 when the seconds do not fit a signed 32-bit number.
    for (std::int64_t seconds : {0LL, 1LL, 1300000001LL, 4102444800LL, -5LL}) {
        clock.Set(clock.NowUtc(), seconds);
        ASSERT_TRUE(Pack());
        EXPECT_LE(GetU16(image.Bytes(), 12), 9999) << seconds;
        // The checksum must be computed after the write id is stored; sealing earlier would leave
        // a checksum of the bytes before the id changed.
        EXPECT_EQ(GetU32(image.Bytes(), 0), image.ComputeChecksum()) << "sealed after the write id";
    }
    EXPECT_NE(DrawWriteId(1300000000), DrawWriteId(1300000001));
}

TEST(ImageLayoutTable, RowsDoNotOverlapAndStayInsideTheChecksummedPart) {
    std::vector<LayoutRow> rows(kImageLayout.begin(), kImageLayout.end());
    // Once the rows are sorted by offset, comparing neighbours is enough: if each row ends before
    // the next begins, no two can overlap.
    std::sort(rows.begin(), rows.end(), [](const LayoutRow& a, const LayoutRow& b) { return a.offset < b.offset; });
    // Bytes 0 to 13 are taken by the checksum, the version and the write id at 12 and 13.
    EXPECT_EQ(rows.front().offset, 14u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i - 1].offset + rows[i - 1].width, rows[i].offset) << "row at " << rows[i].offset;
    }
    EXPECT_EQ(rows.back().offset + rows.back().width, kEndMarkerOffset);
    // This check box has no place in the image, so callers of FindLayout must expect a null
    // pointer for some fields.
    EXPECT_EQ(FindLayout(FieldId::Uploadpctime), nullptr);
    EXPECT_EQ(FindLayout(FieldId::Beacon8_msg)->offset, 884u);
}

}  // namespace
}  // namespace nimbo::test
