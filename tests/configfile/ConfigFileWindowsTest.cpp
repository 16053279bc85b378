// Configuration files on Windows: a file in a folder with a non-ASCII name is written with
// CR LF line ends, byte for byte as on every platform, and reads back into the same settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "platform/RegularFile.h"
#include "platform/WideText.h"
#include "support/ScriptedDialogs.h"
#include "TestFiles.h"

namespace nimbo {
namespace {

std::string Bytes(const std::string& path) {
    const RegularFile file = ReadRegularFile(path, 1 << 20);
    EXPECT_EQ(file.status, RegularFileStatus::Read) << path;
    return std::string(file.bytes.begin(), file.bytes.end());
}

TEST(ConfigFileOnWindows, WrittenAndReadBackByteForByteUnderANonAsciiName) {
    test::TempFolder folder;
    const std::filesystem::path documents = folder.path() / L"Users" / L"Zo\u00eb" / L"Documents";
    std::filesystem::create_directories(documents);
    const std::string path = Utf8FromWide((documents / L"nimbo.cfg").wstring());

    MemoryFieldSet written(test::kTestClock);
    written.SetText(FieldId::Callsign, "SQ7XY");
    ExportConfigFile(written, path);
    const std::string bytes = Bytes(path);
    MemoryFieldSet defaults(test::kTestClock);
    ExportConfigFile(defaults, path);
    EXPECT_EQ(Bytes(path), test::Fixture("factory_defaults.cfg"));

    ExportConfigFile(written, path);
    EXPECT_EQ(Bytes(path), bytes);
    EXPECT_NE(bytes.find("\r\nCallsign=SQ7XY\r\n"), std::string::npos);

    MemoryFieldSet read(test::kTestClock);
    test::ScriptedDialogs dialogs;
    ASSERT_EQ(ImportConfigFile(read, dialogs, path), ImportResult::Imported);
    EXPECT_EQ(test::Snapshot(read), test::Snapshot(written));
    EXPECT_TRUE(dialogs.shown.empty());
    ExportConfigFile(read, path);
    EXPECT_EQ(Bytes(path), bytes);
}

}  // namespace
}  // namespace nimbo
