#include "trace/TraceRedaction.h"

#include <algorithm>
#include <map>
#include <utility>

#include "fields/FieldTable.h"
#include "image/ConfigImage.h"
#include "image/ImageLayout.h"
#include "seams/Bytes.h"

namespace nimbo {

namespace {

using Kind = TraceEntry::Kind;

constexpr std::uint8_t kStar = '*';

bool IsConfigPage(const TraceEntry& e) {
    if ((e.kind != Kind::Sent && e.kind != Kind::Received) || e.bytes.size() < report::kPageIndex + 2) return false;
    const std::uint8_t command = e.bytes[report::kCommand];
    return (command == CMD_READ_CONFIG_PAGE || command == CMD_WRITE_CONFIG_PAGE) &&
           GetU16(e.bytes, report::kPageIndex) < ConfigImage::kPageCount;
}

// Adds `delta` to the little-endian number of `width` bytes at `at`, where the report holds it.
void AddTo(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width, std::int64_t delta) {
    if (bytes.size() < at + width) return;
    if (width == 2) {
        PutU16(bytes, at, static_cast<std::uint16_t>(GetU16(bytes, at) + static_cast<std::uint64_t>(delta)));
    } else {
        PutU32(bytes, at, static_cast<std::uint32_t>(GetU32(bytes, at) + static_cast<std::uint64_t>(delta)));
    }
}

// Stars over the password bytes of one page; gives how much the page's data sum changed.
std::int64_t RedactPage(std::vector<std::uint8_t>& bytes, RedactionCount& count) {
    const std::size_t first = std::size_t{GetU16(bytes, report::kPageIndex)} * ConfigImage::kPageSize;
    const std::size_t last = first + ConfigImage::kPageSize;
    std::int64_t delta = 0;
    bool touched = false;
    for (const LayoutRow& row : kImageLayout) {
        if (Field(row.id).kind != FieldKind::MaskedEdit) continue;
        for (std::size_t at = std::max(first, row.offset); at < std::min(last, row.offset + row.width); ++at) {
            const std::size_t index = report::kPageData + (at - first);
            if (index >= bytes.size() || bytes[index] == 0 || bytes[index] == kStar) continue;
            delta += std::int64_t{kStar} - bytes[index];
            bytes[index] = kStar;
            ++count.bytes;
            touched = true;
        }
    }
    if (touched) ++count.reports;
    AddTo(bytes, report::kPageChecksum, 2, delta);
    return delta;
}

}  // namespace

RedactionCount RedactTrace(Trace& trace) {
    RedactionCount count;
    // Each stream of pages (requests or replies, of reads or writes) is taken on its own;
    // a page 0 begins a transfer, whose later pages change its image checksum.
    using Stream = std::pair<Kind, std::uint8_t>;
    std::map<Stream, std::size_t> openTransfer;  // the page 0 entry of each stream's current transfer
    std::map<std::size_t, std::int64_t> imageDelta;
    for (std::size_t i = 0; i < trace.entries.size(); ++i) {
        TraceEntry& e = trace.entries[i];
        if (!IsConfigPage(e)) continue;
        const Stream stream{e.kind, e.bytes[report::kCommand]};
        if (GetU16(e.bytes, report::kPageIndex) == 0) openTransfer[stream] = i;
        const std::int64_t delta = RedactPage(e.bytes, count);
        if (delta != 0 && openTransfer.contains(stream)) imageDelta[openTransfer[stream]] += delta;
    }
    for (const auto& [index, delta] : imageDelta) {
        std::vector<std::uint8_t>& bytes = trace.entries[index].bytes;
        const std::size_t at = report::kPageData + kChecksumOffset;
        if (bytes.size() < at + 4) continue;
        const auto sum = [&] {
            std::int64_t s = 0;
            for (std::size_t k = at; k < at + 4; ++k) s += bytes[k];
            return s;
        };
        const std::int64_t before = sum();
        AddTo(bytes, at, 4, delta);
        AddTo(bytes, report::kPageChecksum, 2, sum() - before);
    }
    trace.header.redacted = true;
    return count;
}

}  // namespace nimbo
