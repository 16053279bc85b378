// The four exchanges with the device: one request, one reply, and the rules by which the
// reply is accepted. None of them logs, shows anything or retries; a failed one says why.
// Before each request every input report already waiting on the read handle is read
// without waiting and dropped, so only a report that comes after the request can be its
// reply.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "device/DeviceLink.h"
#include "device/ReportLayout.h"

namespace nimbo {

// Why an exchange with the device failed: the cause, and one sentence that tells the user.
struct ExchangeFailure {
    enum class Kind {
        WriteNotOpen,   // the device could not be opened for the request
        ReadNotOpen,    // the request went out; the device could not be opened for its reply
        NotSent,        // writing the request failed (the device unplugged, or the write)
        NotReceived,    // reading the reply failed
        NoAnswer,       // no reply within the link's reply timeout
        ShortReply,     // a reply shorter than a whole report
        OtherCommand,   // a reply that echoes another command
        BadChecksum,    // a page whose checksum does not match its data
        Flooded,        // reports kept coming unasked, so no reply could be told from them
    };
    Kind kind;
    std::string text;
};

// What an exchange gives: its value when it went through, else why it failed.
template <class T>
class [[nodiscard]] ExchangeResult {
public:
    ExchangeResult(T value) : outcome_(std::move(value)) {}                  // NOLINT: the value itself
    ExchangeResult(ExchangeFailure failure) : outcome_(std::move(failure)) {}  // NOLINT: the failure itself

    explicit operator bool() const { return outcome_.index() == 0; }
    const T& operator*() const { return std::get<0>(outcome_); }
    // Only for a failed exchange.
    const ExchangeFailure& Failure() const { return std::get<1>(outcome_); }

private:
    std::variant<T, ExchangeFailure> outcome_;
};

// An exchange that gives nothing but its success.
using Exchanged = ExchangeResult<std::monostate>;

// Goes through when the device echoed the command.
Exchanged WriteConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page);

// Goes through when the page arrived with the right echo and checksum; only then is
// `destination` written.
Exchanged ReadConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<std::uint8_t, kPageBytes> destination);

// Goes through when the device echoed the command.
Exchanged WriteFirmwarePage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page);

// The version times 100.
ExchangeResult<std::uint32_t> QueryFirmwareVersion(DeviceLink& link);

}  // namespace nimbo
