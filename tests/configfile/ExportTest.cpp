/*
 * Checks the export of a field set to a configuration file, on real files in a temporary folder.
 * ExportConfigFile is run on new and existing targets, and the tests then compare bytes, parsed
 * values, permission bits and the names in the folder. The failing cases also check that the
 * target kept its old content, since a refused export must not leave a half-written file. The last
 * test goes through SaveToFile, with scripted dialogs answering in place of a user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "configfile/ConfigFileExport.h"
#include "configfile/FileStore.h"
#include "configfile/ProfileFile.h"
#include "fields/FieldFailure.h"
#include "platform/Paths.h"
#include "support/ScriptedDialogs.h"
#include "TestFiles.h"

namespace nimbo {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::WriteBytes;

// The mask drops the file type bits of st_mode and keeps the permission bits along with
// set-user-ID, set-group-ID and sticky.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs the export and returns the message of the FileWriteError it must raise.
std::string WriteErrorOf(const FieldSet& fields, const std::string& path) {
    try {
        ExportConfigFile(fields, path);
    } catch (const FileWriteError& e) {
        // The message, then its reason on a line of its own, as nimbo-cli prints them.
        return e.text().Bytes() + (e.text().reason.empty() ? "" : "\n" + e.text().reason);
    }
    // Reached when the export succeeded. The failure is recorded without ending the test, and the
    // empty text then fails the caller's comparison as well. An exception of another type is not
    // caught here and fails the test by itself.
    ADD_FAILURE() << "no FileWriteError for " << path;
    return {};
}

// A test starts with an empty folder and a newly built field set, which holds the factory defaults
// until the test changes it.
class Export : public ::testing::Test {
protected:
    test::TempFolder folder;
    MemoryFieldSet fields{test::kTestClock};
};

TEST_F(Export, FactoryDefaultsGiveTheFixtureBytes) {
    const std::string expected = Fixture("factory_defaults.cfg");
    const std::string path = folder.File("nimbo.cfg");
    ExportConfigFile(fields, path);
    EXPECT_EQ(ReadBytes(path), expected);
    // The first export created the file, this one updates an existing file; both must end in the
    // same bytes.
    ExportConfigFile(fields, path);
    EXPECT_EQ(ReadBytes(path), expected) << "a second export changed the file";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"nimbo.cfg"}) << "a temporary file was left behind";
}

TEST_F(Export, AnExistingFileKeepsItsOwnLinesAndGetsOursInPlace) {
    const std::string path = folder.File("shared.cfg");
    // The fixture is copied because the export writes over its target.
    WriteBytes(path, ReadBytes(test::FixturePath("foreign_before.cfg")));
    const std::string expected = Fixture("foreign_after.cfg");
    ExportConfigFile(fields, path);
    EXPECT_EQ(ReadBytes(path), expected);
    ExportConfigFile(fields, path);
    EXPECT_EQ(ReadBytes(path), expected) << "a second export changed the file";
}

TEST_F(Export, WritesNumbersInDecimalAndTextsAsTheFieldsHoldThem) {
    // The four address parts are integer fields and go through a conversion: "007" becomes 7 and
    // "0x1F" becomes 31 (1 * 16 + 15), while "-12" comes out unchanged.
    fields.SetText(FieldId::Ipaddr0, "007");
    fields.SetText(FieldId::Ipaddr1, "0x1F");
    fields.SetText(FieldId::Ipaddr2, "-12");
    fields.SetText(FieldId::Ipaddr3, "300");  // no range check on export
    fields.SetItemIndex(FieldId::Beacon3_dest, -1);
    fields.SetText(FieldId::Callsign, "TENCHARSXX");  // longer than typing allows
    fields.SetText(FieldId::Ssid, "07");              // a text field, not converted
    fields.SetChecked(FieldId::Ntp_enable, false);
    const std::string path = folder.File("no-extension");
    ExportConfigFile(fields, path);
    const ProfileFile file = ProfileFile::Parse(ReadBytes(path));
    EXPECT_EQ(file.Value("Network", "Ipaddr0"), "7");
    EXPECT_EQ(file.Value("Network", "Ipaddr1"), "31");
    EXPECT_EQ(file.Value("Network", "Ipaddr2"), "-12");
    EXPECT_EQ(file.Value("Network", "Ipaddr3"), "300");
    // An index of -1 is written as it stands, not replaced by a default.
    EXPECT_EQ(file.Value("Beacons", "Beacon3_dest"), "-1");
    EXPECT_EQ(file.Value("APRSISWeather", "Callsign"), "TENCHARSXX");
    EXPECT_EQ(file.Value("APRSISWeather", "SSID"), "07");
    EXPECT_EQ(file.Value("RTC", "Ntp_enable"), "0");
}

TEST_F(Export, AFieldThatIsNoNumberStopsItBeforeTheFileIsTouched) {
    const std::string existing = folder.File("existing.cfg");
    WriteBytes(existing, "[Keep]\nme=1\n");
    const std::string fresh = folder.File("fresh.cfg");
    // The last integer key fails, so every earlier key would already have been written
    // by a key-at-a-time writer.
    for (const char* bad : {"", "12a", "99999999999"}) {
        fields.SetText(FieldId::WU_rapidfirerate, bad);
        // The existing target must keep its bytes, and the fresh one must not even be created.
        for (const std::string& path : {existing, fresh}) {
            try {
                ExportConfigFile(fields, path);
                ADD_FAILURE() << "no ConversionError for '" << bad << "'";
            } catch (const FieldConversionError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
                EXPECT_EQ(e.field(), FieldId::WU_rapidfirerate);
            }
        }
        EXPECT_EQ(ReadBytes(existing), "[Keep]\nme=1\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"existing.cfg"});
    }
}

TEST_F(Export, ATextWithALineBreakIsRefusedRatherThanSplitIntoForgedKeys) {
    const std::string path = folder.File("nimbo.cfg");
    WriteBytes(path, "old");
    // Written as it is, this text would end its own line after "hi", open a [Network] section and
    // set Ipaddr0 to 6 there.
    fields.SetText(FieldId::Beacon2_msg, "hi\r\n[Network]\r\nIpaddr0=6");
    EXPECT_EQ(WriteErrorOf(fields, path), "Unable to write to " + path + "\nBeacon2_msg holds a line break.");
    EXPECT_EQ(ReadBytes(path), "old");
}

// A file just under the limit that our keys would push over it stays as it was: saved,
// it could not be read back.
TEST_F(Export, AResultLargerThanTheImportReadsIsRefused) {
    const std::string path = folder.File("big.cfg");
    // A note line takes 67 bytes (5 + 60 + 2) and the loop stops at the first size of at least the
    // limit less 100. That leaves between 34 and 100 bytes free, too few for our keys.
    std::string big = "[Notes]\r\n";
    while (big.size() < kMaxProfileFileSize - 100) big += "Note=" + std::string(60, 'n') + "\r\n";
    WriteBytes(path, big);
    EXPECT_EQ(WriteErrorOf(fields, path),
              "Unable to write to " + path + "\nIt would grow past 1 MiB, more than a configuration file may hold.");
    EXPECT_EQ(ReadBytes(path), big);

    // The cut need not fall at the end of a line, so the export may have to append after an
    // unfinished one.
    big.resize(kMaxProfileFileSize - 8192);  // room enough for our keys
    WriteBytes(path, big);
    ExportConfigFile(fields, path);
    EXPECT_LE(ReadBytes(path).size(), kMaxProfileFileSize);
}

TEST_F(Export, NewFilesAreForTheOwnerOnlyAndExistingFilesKeepTheirMode) {
    const std::string fresh = folder.File("fresh.cfg");
    // With a umask of 0 nothing is masked off, so the 0600 must come from the export itself. The
    // old mask is put back before the check, as it applies to the whole process.
    const mode_t oldMask = ::umask(0);  // even a permissive umask must not open up a new file
    ExportConfigFile(fields, fresh);
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(fresh), 0600u);

    // 0666 is the telling case: under the common umask of 022, a replacement file created with
    // that mode would end up as 0644 unless the mode is set again afterwards.
    for (mode_t mode : {0644u, 0640u, 0666u}) {
        const std::string path = folder.File("existing.cfg");
        WriteBytes(path, "");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ExportConfigFile(fields, path);
        EXPECT_EQ(ModeOf(path), mode);
    }
}

TEST_F(Export, ASymbolicLinkStaysALinkToTheUpdatedFile) {
    const std::string real = folder.File("real.cfg");
    const std::string link = folder.File("link.cfg");
    WriteBytes(real, "[Keep]\r\nme=1\r\n");
    std::filesystem::create_symlink(real, link);
    ExportConfigFile(fields, link);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // real.cfg outdated, so both the link and the file behind it are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ProfileFile::Parse(ReadBytes(real)).Value("Keep", "me"), "1");
    EXPECT_EQ(ProfileFile::Parse(ReadBytes(real)).Value("!WARNING", "Version"), "v1.09");
}

TEST_F(Export, AFileThatCannotBeWrittenRaisesTheErrorAndStaysAsItWas) {
    const std::string plainFile = folder.File("plain");
    WriteBytes(plainFile, "not a folder");
    const std::string subfolder = folder.File("sub");
    std::filesystem::create_directory(subfolder);
    const std::string binary = folder.File("binary.cfg");
    // The length is given because a string built from the bare literal would end at the NUL after
    // "k=".
    WriteBytes(binary, std::string("[A]\nk=\0v\n", 10));

    // In the first case the parent exists but is a plain file, which is reported in the same words
    // as a folder that is absent.
    const std::pair<std::string, std::string> cases[] = {
        {plainFile + "/nimbo.cfg", "Its folder does not exist."},
        {folder.File("missing/nimbo.cfg"), "Its folder does not exist."},
        {subfolder, "It is a folder."},
        {binary, "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text."}};
    for (const auto& [path, reason] : cases) {
        EXPECT_EQ(WriteErrorOf(fields, path), "Unable to write to " + path + "\n" + reason);
    }
    EXPECT_EQ(ReadBytes(plainFile), "not a folder");
    EXPECT_TRUE(std::filesystem::is_empty(subfolder));
    EXPECT_EQ(ReadBytes(binary), std::string("[A]\nk=\0v\n", 10));
    // The three are plain, sub and binary.cfg.
    EXPECT_EQ(folder.Names().size(), 3u) << "a temporary file was left behind";
}

// A read-only file stays as it was; a writable one in a folder that takes no new file is
// rewritten in place, where no new file can be made.
TEST_F(Export, AReadOnlyFileIsRefusedAndAWritableOneInALockedFolderRewrittenInPlace) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    const std::string file = folder.File("locked.cfg");
    WriteBytes(file, "[Old]\r\nk=v\r\n");
    // The folder is still writable here, and a rename needs permission on the folder, not on the
    // file it replaces. Replacing the file would therefore succeed, so the refusal has to come
    // from looking at the file's own mode.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(WriteErrorOf(fields, file), "Unable to write to " + file + "\nIt is read-only.");
    EXPECT_EQ(ReadBytes(file), "[Old]\r\nk=v\r\n");

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // With 0555 no entry can be created, renamed or removed in the folder, but the file itself can
    // still be opened for writing. The same lock makes the export to new.cfg fail, as there is no
    // file to rewrite.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    ExportConfigFile(fields, file);
    EXPECT_EQ(WriteErrorOf(fields, folder.File("new.cfg")),
              "Unable to write to " + folder.File("new.cfg") + "\nThis user may not create files in its folder.");
    // Unlocked again so that the folder's content can be removed after the test.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string saved = ReadBytes(file);
    // The foreign section stays first, and a blank line separates it from the sections the export
    // adds.
    EXPECT_TRUE(saved.starts_with("[Old]\r\nk=v\r\n\r\n[!WARNING]\r\n")) << saved;
    EXPECT_TRUE(saved.ends_with("Rapidfire_rate=5\r\n")) << saved;
    EXPECT_EQ(ModeOf(file), 0640u);

    // Shorter content leaves nothing of the longer one behind.
    fields.SetText(FieldId::Beacon1_msg, "");
    // Locked once more, so that this export also has to rewrite the file in place.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    ExportConfigFile(fields, file);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    // The first export wrote the field's start text and this one an empty text, so the file must
    // shrink by exactly the length of the start text. The field's current text is empty and takes
    // nothing off.
    EXPECT_EQ(ReadBytes(file).size(), saved.size() - fields.Text(FieldId::Beacon1_msg).size() -
                                          std::string(Field(FieldId::Beacon1_msg).start).size());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"locked.cfg"});
}

TEST_F(Export, SaveToFileAsksInTheConfigFolderAndCancelLeavesTheFileAlone) {
    const std::string path = folder.File("nimbo.cfg");
    WriteBytes(path, "untouched");
    test::ScriptedDialogs dialogs;
    // An answer of nullopt stands for a cancelled dialog; SaveToFile then returns false.
    dialogs.QueueFile(std::nullopt);
    EXPECT_FALSE(SaveToFile(fields, dialogs));
    EXPECT_EQ(ReadBytes(path), "untouched");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "save");
    // The options are checked on the cancelled call, since the dialog is shown before the answer
    // is known.
    EXPECT_EQ(dialogs.shown[0].options.initialDir, ConfigFolder());
    EXPECT_EQ(dialogs.shown[0].options.filter, "Nimbo config files (*.cfg)|*.cfg");
    EXPECT_EQ(dialogs.shown[0].options.fileName, "nimbo.cfg");
    EXPECT_EQ(dialogs.shown[0].options.dialog, "saveToFile");
    EXPECT_TRUE(dialogs.shown[0].options.title.empty());

    dialogs.QueueFile(path);
    EXPECT_TRUE(SaveToFile(fields, dialogs));
    EXPECT_EQ(ProfileFile::Parse(ReadBytes(path)).Value("!WARNING", "Application"), "Nimbo Configurator");
    // The two entries are the two save dialogs, so a success message would make a third.
    EXPECT_EQ(dialogs.shown.size(), 2u) << "the export ends without a message";
}

}  // namespace
}  // namespace nimbo
