// The trace being recorded: its lines are gathered in memory and written to the file at
// the end of each operation, the header first; while a request to end the program is
// held, every line goes out at once.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/PrivateFile.h"
#include "seams/UserText.h"
#include "trace/TraceFormat.h"

namespace nimbo {

class TraceWriter {
public:
    // Creates the file at `path`, readable and writable by its owner only; throws
    // UserTextError when it cannot. `program` is the program and its version.
    TraceWriter(const std::string& path, std::string program);
    // Writes what is left.
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // Microseconds since the trace began.
    std::int64_t Now() const;
    void Add(const TraceEntry& entry);
    // The device that the header names: the first one opened or, when the first operation
    // opened none, the first Nimbo listed.
    void SetDevice(const HidInterface& device, bool opened);
    void Flush();

    // Why the trace could not be written, once; from then on nothing more is written.
    std::optional<UserText> TakeError();

private:
    std::unique_ptr<PrivateFile> file_;
    std::string path_;
    TraceHeader header_;
    std::chrono::steady_clock::time_point start_;
    std::string buffer_;
    bool headerWritten_ = false;
    bool deviceOpened_ = false;
    bool failed_ = false;
    std::optional<UserText> error_;
};

}  // namespace nimbo
