// Times Read config, Write config and the largest firmware upload over the emulated
// device, with no transfer time and with 1 ms per report each way, each without and with
// a trace recorded (--trace), and prints each wall time against the floor the device sets
// (exchanges x 2 x time per report) and what is left per exchange beyond the floor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/ConfigSequences.h"
#include "emulation/EmulatedHidBackend.h"
#include "session/FirmwareUpload.h"
#include "support/SilentDialogs.h"
#include "image/Pack.h"
#include "trace/RecordingBackend.h"

namespace {

using namespace nimbo;
using WallClock = std::chrono::steady_clock;

struct Operation {
    const char* name;
    std::size_t exchanges;
    std::function<bool(DeviceContext&)> run;
};

double Seconds(WallClock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    const FixedClock clock(UtcTime{2024, 3, 9, 9, 5, 0}, 1700000000);
    const auto firmwarePath = std::filesystem::temp_directory_path() / "nimbo-bench-firmware.bin";
    {
        std::ofstream out(firmwarePath, std::ios::binary);
        for (std::size_t i = 0; i < kMaxFirmwareSize; ++i) out.put(static_cast<char>(i * 31));
    }

    NimboDeviceLogic device;
    EmulatedHidBackend backend(device);
    DeviceLink link;
    test::SilentDialogs dialogs(firmwarePath.string());
    MemoryFieldSet fields(clock);
    ConfigImage readImage;
    ConfigImage writeImage;
    auto firmware = std::make_unique<FirmwareBuffer>();
    {
        ConfigImage image;
        PackConfigImage(fields, image, dialogs, clock);
        std::copy(image.Bytes().begin(), image.Bytes().end(), device.ConfigMemory().begin());
    }

    const std::vector<Operation> operations = {
        {"Read config", 64 + 1, [&](DeviceContext& c) { return ReadConfigSequence(c, readImage, fields); }},
        {"Write config", 64, [&](DeviceContext& c) { return WriteConfigSequence(c, writeImage, fields, clock); }},
        {"Upload firmware", 1696, [&](DeviceContext& c) { return UploadFirmwareSequence(c, *firmware); }},
    };

    const auto tracePath = std::filesystem::temp_directory_path() / "nimbo-bench.trace";

    std::printf("%-16s %-10s %-6s %10s %12s %10s %8s %14s\n", "operation", "per report", "trace", "exchanges",
                "wall [ms]", "floor [ms]", "ratio", "per page [us]");
    bool allOk = true;
    for (const auto perReport : {std::chrono::microseconds(0), std::chrono::microseconds(1000)}) {
        backend.SetReportTime(perReport);
        for (const Operation& op : operations) {
            for (const bool traced : {false, true}) {
                // A trace as --trace makes it: in a file, written at the end of each operation.
                std::optional<TraceWriter> writer;
                std::optional<RecordingBackend> recording;
                if (traced) {
                    writer.emplace(tracePath.string(), "nimbo_transfer_bench");
                    recording.emplace(backend, *writer);
                }
                HidBackend& bus = traced ? static_cast<HidBackend&>(*recording) : backend;
                // The best of several runs, so other work on the machine counts least.
                const int runs = perReport.count() == 0 ? 50 : 3;
                WallClock::duration best = WallClock::duration::max();
                for (int i = 0; i < runs; ++i) {
                    MemoryOperationLog log;
                    DeviceContext context{bus, link, log, dialogs};
                    const auto start = WallClock::now();
                    allOk = op.run(context) && allOk;
                    best = std::min(best, WallClock::now() - start);
                }
                if (writer && writer->TakeError()) allOk = false;
                const double wall = Seconds(best);
                const double floor = static_cast<double>(op.exchanges) * 2 * Seconds(perReport);
                char ratio[32] = "-";
                if (floor > 0) std::snprintf(ratio, sizeof ratio, "%.4f", wall / floor);
                std::printf("%-16s %7lld us %-6s %10zu %12.3f %10.1f %8s %14.2f\n", op.name,
                            static_cast<long long>(perReport.count()), traced ? "yes" : "no", op.exchanges,
                            wall * 1e3, floor * 1e3, ratio, (wall - floor) / static_cast<double>(op.exchanges) * 1e6);
            }
        }
    }
    std::filesystem::remove(tracePath);
    std::filesystem::remove(firmwarePath);
    if (!allOk) std::printf("an operation failed\n");
    return allOk ? 0 : 1;
}
