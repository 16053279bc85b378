/*
 * Answers 64-byte requests out of a configuration and a firmware memory held in the object. Answer
 * puts a report ID byte in front of the request, counts it, looks up the fault set for its command
 * and page, lets CarryOut work on the memories and then alters the reply as the fault demands.
 * FailPage and FaultFor build their key through the same FaultPage, so a switch is found again by
 * the request it was set for. A refused request still gets a report, all zero, whereas an empty
 * result means that nothing is sent.
 */
#include "emulation/NimboDeviceLogic.h"

#include <algorithm>

#include "seams/Bytes.h"

namespace nimbo {

namespace {

// Version requests carry no page, so their switch is kept under page 0.
std::uint16_t FaultPage(std::uint8_t command, std::uint16_t pageIndex) {
    return command == CMD_FIRMWARE_VERSION ? 0 : pageIndex;
}

std::span<const std::uint8_t, kPageBytes> DataOf(const HidReport& r) {
    return std::span<const std::uint8_t, kPageBytes>(r.data() + report::kPageData, kPageBytes);
}

}  // namespace

void NimboDeviceLogic::FailPage(std::uint8_t command, std::uint16_t pageIndex, PageFault fault) {
    // A page has one fault at a time: a second one for the same key replaces the first.
    faults_[{command, FaultPage(command, pageIndex)}] = fault;
}

std::optional<PageFault> NimboDeviceLogic::FaultFor(std::uint8_t command, std::uint16_t pageIndex) const {
    const auto it = faults_.find({command, FaultPage(command, pageIndex)});
    if (it == faults_.end()) return std::nullopt;
    return it->second;
}

std::size_t NimboDeviceLogic::Requests(std::uint8_t command) const {
    const auto it = requests_.find(command);
    return it == requests_.end() ? 0 : it->second;
}

// Works in host layout (report ID in byte 0) so the offsets are the same on both sides.
bool NimboDeviceLogic::CarryOut(const HidReport& request, HidReport& reply) {
    const std::uint8_t command = request[report::kCommand];
    const std::uint16_t page = GetU16(request, report::kPageIndex);
    const auto data = DataOf(request);
    // Computed for every command, but only the two writes refuse on it; version and read requests
    // pass with any checksum.
    const bool checksumOk = PageChecksum(data) == GetU16(request, report::kPageChecksum);
    reply[report::kCommand] = command;
    switch (command) {
        case CMD_FIRMWARE_VERSION:
            PutU32(reply, report::kFirmwareVersion, version_);
            return true;
        case CMD_READ_CONFIG_PAGE: {
            if (page >= kConfigPages) return false;
            PutU16(reply, report::kPageIndex, page);
            const auto source = std::span<const std::uint8_t>(config_).subspan(page * kPageBytes, kPageBytes);
            std::copy(source.begin(), source.end(), reply.begin() + report::kPageData);
            // Sums the copy in the reply, so the data must be in place first.
            PutU16(reply, report::kPageChecksum, PageChecksum(DataOf(reply)));
            return true;
        }
        case CMD_WRITE_CONFIG_PAGE:
            if (page >= kConfigPages || !checksumOk) return false;
            PutU16(reply, report::kPageIndex, page);
            std::copy(data.begin(), data.end(), config_.begin() + page * kPageBytes);
            ++configPagesStored_;
            return true;
        case CMD_WRITE_FIRMWARE_PAGE: {
            if (page >= kFirmwarePages || !checksumOk) return false;
            PutU16(reply, report::kPageIndex, page);
            if (page == 0) firmware_.clear();
            const std::size_t end = (std::size_t{page} + 1) * kPageBytes;
            // Page 2 on an empty memory grows it to 96 bytes with the first 64 zero; a lower page
            // arriving later fills its gap without shrinking anything.
            if (firmware_.size() < end) firmware_.resize(end, 0);
            std::copy(data.begin(), data.end(), firmware_.begin() + static_cast<std::ptrdiff_t>(page * kPageBytes));
            ++firmwarePagesStored_;
            return true;
        }
        default:
            return false;
    }
}

std::optional<DeviceReply> NimboDeviceLogic::Answer(std::span<const std::uint8_t, kDeviceReportSize> request) {
    // Recorded and counted before any fault is looked at, so requests left unanswered show up too.
    std::copy(request.begin(), request.end(), lastRequest_.begin());
    HidReport in{};
    std::copy(request.begin(), request.end(), in.begin() + 1);
    const std::uint8_t command = in[report::kCommand];
    const std::uint16_t page = GetU16(in, report::kPageIndex);
    ++requests_[command];

    HidReport out{};
    const auto fault = FaultFor(command, page);
    if (fault == PageFault::NoReply) return std::nullopt;
    if (fault == PageFault::WrongEcho) {
        out[report::kCommand] = command == CMD_READ_CONFIG_PAGE ? CMD_WRITE_CONFIG_PAGE : CMD_READ_CONFIG_PAGE;
    } else if (fault != PageFault::ShortReport && !CarryOut(in, out)) {
        // CarryOut echoes the command before it checks the request, so a refusal has to wipe that
        // echo again.
        out.fill(0);
    }
    // The echoed command proves that the write was accepted, hence that the page is below 64 and
    // the index stays inside config_. A refused write has 0 there and leaves the memory alone.
    if (fault == PageFault::StoredWrong && command == CMD_WRITE_CONFIG_PAGE && out[report::kCommand] == command) {
        for (std::size_t i = 0; i < kPageBytes; ++i) config_[page * kPageBytes + i] ^= 0xFF;
    }
    if (fault == PageFault::BadChecksum) {
        PutU16(out, report::kPageChecksum, static_cast<std::uint16_t>(GetU16(out, report::kPageChecksum) + 1));
    } else if (fault == PageFault::OtherPage) {
        PutU16(out, report::kPageIndex, static_cast<std::uint16_t>(page + 1));
    }

    DeviceReply reply;
    std::copy(out.begin() + 1, out.end(), reply.bytes.begin());
    if (fault == PageFault::ShortReport) {
        reply.bytes[0] = command;
        reply.size = kShortReportSize;
    }
    return reply;
}

}  // namespace nimbo
