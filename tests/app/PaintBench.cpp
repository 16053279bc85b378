// Prints how much of the largest firmware upload over the emulated device (no transfer
// time) the window spends in its log box and progress bar, painting included, against the
// same upload into a log kept in memory. Not a test: it prints figures and asserts nothing.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/MainWindow.h"
#include "emulation/EmulatedHidBackend.h"
#include "session/FirmwareUpload.h"
#include "support/SilentDialogs.h"

namespace {

using namespace nimbo;
using WallClock = std::chrono::steady_clock;

// Passes every call on and adds up the time spent inside.
class TimedLog final : public OperationLog {
public:
    // Keeps only a reference, so the inner log must outlive this object. The total is not reset
    // between calls, so each measured run takes a new TimedLog.
    explicit TimedLog(OperationLog& inner) : inner_(inner) {}
    void AddLogLine(const UserText& line) override { Time([&] { inner_.AddLogLine(line); }); }
    void BeginProgress(int steps) override { Time([&] { inner_.BeginProgress(steps); }); }
    void StepProgress() override { Time([&] { inner_.StepProgress(); }); }
    void ResetProgress() override { Time([&] { inner_.ResetProgress(); }); }
    WallClock::duration inside{};

private:
    // Counts only what happens during a call into the log. Work the window does between calls
    // shows up in the wall time alone.
    template <typename F>
    void Time(F&& f) {
        const auto start = WallClock::now();
        f();
        inside += WallClock::now() - start;
    }
    OperationLog& inner_;
};

double Ms(WallClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor picks the platform plugin. A value set
    // by the caller is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto firmwarePath = std::filesystem::temp_directory_path() / "nimbo-paint-bench.bin";
    {
        // The inner scope closes the stream, so the whole file is written before an upload reads
        // it.
        std::ofstream out(firmwarePath, std::ios::binary);
        for (std::size_t i = 0; i < kMaxFirmwareSize; ++i) out.put(static_cast<char>(i * 7));
    }
    test::SilentDialogs dialogs(firmwarePath.string());
    NimboDeviceLogic device;
    EmulatedHidBackend backend(device);
    DeviceLink link;
    auto buffer = std::make_unique<FirmwareBuffer>();
    const FixedClock clock(UtcTime{2024, 3, 7, 9, 5, 0}, 0);

    // Runs share the device, link and buffer; only the log differs. The result is taken before the
    // clock is read again, so the duration covers the whole upload.
    auto upload = [&](OperationLog& log) {
        DeviceContext context{backend, link, log, dialogs};
        const auto start = WallClock::now();
        const bool ok = UploadFirmwareSequence(context, *buffer);
        return std::make_pair(ok, WallClock::now() - start);
    };

    // The page count is fixed text, so it has to change along with kMaxFirmwareSize.
    std::printf("platform %s, 1696 pages\n", qPrintable(QGuiApplication::platformName()));
    std::printf("%-10s %-30s %10s %12s %8s\n", "per report", "log", "wall [ms]", "in log [ms]", "share");
    bool allOk = true;
    for (const auto perReport : {std::chrono::microseconds(0), std::chrono::microseconds(1000)}) {
        backend.SetReportTime(perReport);
        const int runs = perReport.count() == 0 ? 5 : 1;
        const auto us = static_cast<long long>(perReport.count());
        for (int i = 0; i < runs; ++i) {
            MemoryOperationLog log;
            TimedLog timed(log);
            const auto [ok, wall] = upload(timed);
            allOk = allOk && ok;
            std::printf("%7lld us %-30s %10.2f %12.2f %7.1f%%\n", us, "memory (no window)", Ms(wall),
                        Ms(timed.inside), 100.0 * Ms(timed.inside) / Ms(wall));
        }
        for (int i = 0; i < runs; ++i) {
            // A new window for each run starts with an empty log, so lines from earlier runs do
            // not weigh on later ones.
            MainWindow form(clock, WindowDevice{backend}, &dialogs);
            form.show();
            // Handles the events of showing the window before the timing starts.
            QApplication::processEvents();
            TimedLog timed(form.Log());
            // Starts as false, so a run whose upload throws inside RunClick counts as failed.
            std::pair<bool, WallClock::duration> result;
            form.RunClick([&] { result = upload(timed); });
            allOk = allOk && result.first;
            // The share is log time over wall time: 20 ms in the log of an 80 ms upload prints
            // 25.0%.
            std::printf("%7lld us %-30s %10.2f %12.2f %7.1f%%\n", us, "window (log, progress bar)",
                        Ms(result.second), Ms(timed.inside), 100.0 * Ms(timed.inside) / Ms(result.second));
        }
    }
    std::filesystem::remove(firmwarePath);
    if (!allOk) std::printf("an upload failed\n");
    return allOk ? 0 : 1;
}
