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

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "session/Backups.h"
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

#ifndef _WIN32
struct CliTimes {
    WallClock::duration wall;
    std::chrono::microseconds processor;  // user and system time of the program
};

// One run of nimbo-cli with its standard error going to a file, as a user's script
// would have it: the wall time from start to exit, and the processor time it used,
// which other work on a shared machine inflates less.
std::optional<CliTimes> RunCli(const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = WallClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return CliTimes{WallClock::now() - start, micros(usage.ru_utime) + micros(usage.ru_stime)};
}

// The configurator's own time per page through nimbo-cli, with the emulated device
// answering at once: the largest upload against a one-page upload, so that starting the
// program and replacing the device's files count for neither.
bool CliPerPage(const std::filesystem::path& largest) {
    const auto folder = std::filesystem::temp_directory_path() / "nimbo-bench-cli";
    std::filesystem::create_directories(folder);
    const auto onePage = folder / "one-page.bin";
    {
        std::ofstream out(onePage, std::ios::binary);
        out << std::string(32, 'x');
    }
    const std::string device = (folder / "device.bin").string();
    const std::string err = (folder / "stderr.txt").string();
    const auto best = [&](const std::filesystem::path& file) -> std::optional<CliTimes> {
        CliTimes shortest{WallClock::duration::max(), std::chrono::microseconds::max()};
        for (int i = 0; i < 30; ++i) {
            auto took = RunCli({NIMBO_CLI_PATH, "--emulator", device, "firmware", file.string()}, err);
            if (!took) return std::nullopt;
            shortest.wall = std::min(shortest.wall, took->wall);
            shortest.processor = std::min(shortest.processor, took->processor);
        }
        return shortest;
    };
    const auto one = best(onePage);
    const auto all = best(largest);
    std::filesystem::remove_all(folder);
    if (!one || !all) {
        std::printf("nimbo-cli firmware failed\n");
        return false;
    }
    std::printf("\nthrough nimbo-cli, standard error to a file (best of 30):\n");
    std::printf("%-28s %12s %16s\n", "", "wall", "processor");
    const auto row = [](const char* what, double wall, double processor, const char* unit) {
        std::printf("%-28s %9.2f %s %13.2f %s\n", what, wall, unit, processor, unit);
    };
    row("upload of 1 page", Seconds(one->wall) * 1e3, Seconds(one->processor) * 1e3, "ms");
    row("upload of 1696 pages", Seconds(all->wall) * 1e3, Seconds(all->processor) * 1e3, "ms");
    row("per further page", Seconds(all->wall - one->wall) / 1695 * 1e6,
        Seconds(all->processor - one->processor) / 1695 * 1e6, "us");
    return true;
}
#endif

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
    ConfigImage backupImage;
    const auto backupsRoot = std::filesystem::temp_directory_path() / "nimbo-bench-backups";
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
        // The backup before a change: its read alone, and Write config with it, the image
        // kept in a folder as the programs keep it.
        {"Backup read", 64, [&](DeviceContext& c) {
             DeviceLinkCloser closer(c.link);
             return FindDevice(c.link, c.backend, c.log) && ReadBackupPages(backupImage, c.link, c.log);
         }},
        {"Write + backup", 128, [&](DeviceContext& c) {
             return WriteConfigSequence(c, writeImage, fields, clock, nullptr, [&](DeviceLink& open) {
                 UserText why;
                 return ReadBackupPages(backupImage, open, c.log) &&
                        KeepBackup(backupsRoot.string(), "bench", backupImage, clock, why).has_value();
             });
         }},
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
#ifndef _WIN32
    allOk = CliPerPage(firmwarePath) && allOk;
#endif
    std::filesystem::remove(tracePath);
    std::filesystem::remove_all(backupsRoot);
    std::filesystem::remove(firmwarePath);
    if (!allOk) std::printf("an operation failed\n");
    return allOk ? 0 : 1;
}
