// Times "Read from file" and "Save to file" on configuration files of the largest size
// the reader accepts, built to be hard on a line-based reader (nothing but empty lines,
// or empty lines around a saved configuration), and prints each wall time and the peak
// heap the operation took beyond what was allocated before it, also as a multiple of
// the file's size.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/FileStore.h"
#include "fields/FieldSet.h"
#include "seams/Clock.h"
#include "support/SilentDialogs.h"

namespace {

// Every allocation carries its size in front, so the heap in use is known exactly.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = heapInUse += size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - kHeader;
    heapInUse -= *static_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using namespace nimbo;
using WallClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Figures {
    double seconds = 0;
    double cpuSeconds = 0;  // of this process: what the operation costs on a machine busy with other work
    std::size_t peakBytes = 0;
};

// The best time of a few runs, and the highest peak heap of them; `setup` runs before
// each and counts for neither.
template <typename Setup, typename Run>
Figures Measure(Setup setup, Run run) {
    Figures best{1e9, 1e9, 0};
    for (int i = 0; i < 5; ++i) {
        setup();
        heapPeak = heapInUse.load();
        const std::size_t before = heapInUse.load();
        const auto start = WallClock::now();
        const std::clock_t cpuStart = std::clock();
        run();
        best.cpuSeconds = std::min(best.cpuSeconds, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        best.seconds = std::min(best.seconds, std::chrono::duration<double>(WallClock::now() - start).count());
        best.peakBytes = std::max(best.peakBytes, heapPeak.load() - before);
    }
    return best;
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// `emptyLines` times `lineEnd`, with `middle` (if any) in the middle.
std::string Padded(const std::string& lineEnd, const std::string& middle, std::size_t emptyLines) {
    std::string content;
    content.reserve(kMaxProfileFileSize);
    for (std::size_t i = 0; i < emptyLines / 2; ++i) content += lineEnd;
    content += middle;
    for (std::size_t i = emptyLines / 2; i < emptyLines; ++i) content += lineEnd;
    return content;
}

}  // namespace

int main() {
    const FixedClock clock(UtcTime{2024, 3, 9, 9, 5, 0}, 1700000000);
    const fs::path folder = fs::temp_directory_path() / "nimbo-profile-bench";
    fs::remove_all(folder);  // what a run that ended early left behind
    fs::create_directories(folder);
    const fs::path path = folder / "big.cfg";

    MemoryFieldSet fields(clock);
    ExportConfigFile(fields, path.string());
    const std::string saved = ReadProfileText(path.string()).content;

    // Read: files up to the reader's limit. Save: saving writes every line with CR LF, adds
    // the settings and refuses to grow a file past that limit, so it goes over files holding
    // as many empty lines as its result still fits.
    const auto fill = [&](const std::string& lineEnd, const std::string& middle) {
        return (kMaxProfileFileSize - middle.size()) / lineEnd.size();
    };
    const std::size_t savable = (kMaxProfileFileSize - saved.size()) / 2 - 64;
    struct Shape {
        const char* name;
        std::string read;
        std::string save;
    };
    const std::vector<Shape> shapes = {
        {"empty LF lines", Padded("\n", "", fill("\n", "")), Padded("\n", "", savable)},
        {"empty CRLF lines", Padded("\r\n", "", fill("\r\n", "")), Padded("\r\n", "", savable)},
        {"saved file in LF lines", Padded("\n", saved, fill("\n", saved)), Padded("\n", saved, savable)},
    };

    std::printf("%-24s %-6s %10s %10s %10s %14s %8s\n", "file", "op", "size [B]", "wall [ms]", "cpu [ms]",
                "peak heap [B]", "x size");
    for (const Shape& shape : shapes) {
        test::SilentDialogs dialogs(path.string());
        const Figures read = Measure([&] { WriteFile(path, shape.read); },
                                     [&] { ImportConfigFile(fields, dialogs, path.string()); });
        const Figures save = Measure([&] { WriteFile(path, shape.save); },
                                     [&] { ExportConfigFile(fields, path.string()); });
        for (const auto& [op, f, content] : {std::tuple{"read", read, &shape.read}, std::tuple{"save", save, &shape.save}}) {
            const double size = static_cast<double>(content->size());
            std::printf("%-24s %-6s %10zu %10.1f %10.1f %14zu %8.1f\n", shape.name, op, content->size(),
                        f.seconds * 1e3, f.cpuSeconds * 1e3, f.peakBytes, static_cast<double>(f.peakBytes) / size);
        }
    }
    fs::remove_all(folder);
    return 0;
}
