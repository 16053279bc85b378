// The file-backed emulated device: creating, refusing and saving its files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "session/ConfigSequences.h"
#include "emulation/FileBackedNimbo.h"
#include "image/Pack.h"
#include "support/ScriptedDialogs.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;

// The default-made iterator marks the end of the stream. A file that cannot be opened gives an
// empty vector, not an error, so callers check the size or compare contents.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream closes on return, so the bytes are there for whoever
// opens the file next.
void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class FileBackedNimboTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and a random number keep runs at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("nimbo-emu-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "device.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The emulator and the expected images use this one fixed clock, so content that depends on
    // the time comes out the same in both.
    FixedClock clock{UtcTime{2024, 3, 9, 9, 5, 0}, 1700000000};
    fs::path dir;
    fs::path file;
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    DeviceLink link;
};

TEST_F(FileBackedNimboTest, CreatesTheFileFromTheFactoryDefaults) {
    FileBackedNimbo emulator(file, clock);
    MemoryFieldSet defaults(clock);
    ConfigImage expected;
    // The expected image is packed here from a fresh field set, not taken from the emulator. Its
    // 2048 bytes are 64 pages of 32.
    ASSERT_TRUE(PackConfigImage(defaults, expected, dialogs, clock));
    const auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.Bytes().begin()));
    EXPECT_EQ(emulator.Device().FirmwareVersion(), 109u);
}

TEST_F(FileBackedNimboTest, RefusesAFileThatIsNotAConfigurationMemoryAndLeavesItAlone) {
    const std::vector<std::uint8_t> small(100, 0x5A);
    WriteAll(file, small);
    EXPECT_THROW(FileBackedNimbo(file, clock), EmulatorFileError);
    EXPECT_EQ(ReadAll(file), small);

    // A folder in place of the file is refused too, and must still be there afterwards.
    EXPECT_THROW(FileBackedNimbo(dir, clock), EmulatorFileError);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(FileBackedNimboTest, AFileThatCannotBeCreatedIsToldWhy) {
    // Only the parent folder is missing. The emulator does not create it; it reports the path in
    // the message and the cause as a separate reason.
    const fs::path inMissingFolder = dir / "missing" / "device.bin";
    try {
        FileBackedNimbo emulator(inMissingFolder, clock);
        ADD_FAILURE() << "created in a folder that does not exist";
    } catch (const EmulatorFileError& e) {
        EXPECT_EQ(e.text().Bytes(), "Emulator file '" + inMissingFolder.string() + "' could not be written");
        EXPECT_EQ(e.text().reason, "Its folder does not exist.");
    }
}

TEST_F(FileBackedNimboTest, SavesWrittenConfigurationWhenTheHandlesClose) {
    ConfigImage written;
    {
        FileBackedNimbo emulator(file, clock);
        DeviceContext context{emulator.Backend(), link, log, dialogs};
        MemoryFieldSet fields(clock);
        fields.SetText(FieldId::Callsign, "SQ7XY");
        ASSERT_TRUE(WriteConfigSequence(context, written, fields, clock));
        EXPECT_FALSE(emulator.TakeSaveError());
        // Read while the emulator still exists, so the save must have happened during the write
        // sequence and not in the destructor.
        const auto bytes = ReadAll(file);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.Bytes().begin()));
        // The temporary file beside the target must be gone once the save is done.
        EXPECT_FALSE(fs::exists(dir / "device.bin.tmp"));
        EXPECT_FALSE(fs::exists(emulator.FirmwareFile()));  // no firmware received
    }
    // A later run reads what the earlier one wrote.
    FileBackedNimbo again(file, clock);
    DeviceContext context{again.Backend(), link, log, dialogs};
    MemoryFieldSet fields(clock);
    ConfigImage read;
    ASSERT_TRUE(ReadConfigSequence(context, read, fields));
    // The five-character callsign comes back filled up to six with a space.
    EXPECT_EQ(fields.Text(FieldId::Callsign), "SQ7XY ");
    EXPECT_EQ(read, written);
}

TEST_F(FileBackedNimboTest, FailureSwitchStopsTheNamedPage) {
    FileBackedNimbo emulator(file, clock);
    // "write:3" is index 2, so two pages of 32 bytes get through before the failure.
    emulator.Fail(ParseFailureSwitch("write:3"));
    DeviceContext context{emulator.Backend(), link, log, dialogs};
    MemoryFieldSet fields(clock);
    ConfigImage image;
    const auto before = ReadAll(file);
    EXPECT_FALSE(WriteConfigSequence(context, image, fields, clock));
    // Without this check, a shorter log would make size() - 3 wrap around to a huge index.
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[log.lines.size() - 3], "Page write error: 3/64");
    EXPECT_EQ(log.lines[log.lines.size() - 2], "The device's reply answered another command (0xFC instead of 0xFD).");
    EXPECT_EQ(log.lines.back(), "The device now holds a mix of both configurations: write it again.");
    // Pages 1 and 2 reached the device and are saved, page 3 onward are not.
    const auto after = ReadAll(file);
    // The file is now a mix: its first 64 bytes come from the new image and the rest are still
    // those read before the write.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 64, image.Bytes().begin()));
    EXPECT_TRUE(std::equal(after.begin() + 64, after.end(), before.begin() + 64));
}

}  // namespace
}  // namespace nimbo
