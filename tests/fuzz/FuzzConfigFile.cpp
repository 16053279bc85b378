// A configuration file as any program may have written it: the profile layer's parse and
// serialise, "Read from file" into a fresh window, "Save to file" over the same file and
// "Read from file" again.
//
// Invariants: a serialised profile reads back to the same values and serialises to the
// same bytes; a refused file changes no setting; every file that was read can be saved;
// saving keeps the settings (the file read back gives the same field set) and saving the
// same settings again over it changes no byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "configfile/ProfileFile.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::fuzz {

namespace {

const FixedClock kClock{UtcTime{2011, 5, 6, 7, 8, 9}, 1300000000};

void CheckProfileRoundTrip(std::string_view content) {
    const ProfileFile parsed = ProfileFile::Parse(std::string(content));
    const std::string once = parsed.Serialize();
    const ProfileFile again = ProfileFile::Parse(once);
    FUZZ_CHECK(again.Serialize() == once, "serialising a serialised profile changed it");
    const std::vector<ProfileFile::Key> before = parsed.Keys();
    const std::vector<ProfileFile::Key> after = again.Keys();
    FUZZ_CHECK(before.size() == after.size(), "Serialize changed the number of keys");
    for (std::size_t i = 0; i < before.size(); ++i) {
        FUZZ_CHECK(before[i].section == after[i].section && before[i].name == after[i].name &&
                       before[i].value == after[i].value,
                   "key " + std::string(before[i].name) + " on line " + std::to_string(before[i].line) +
                       " changed on its way through Serialize");
    }
}

std::string Contents(const std::filesystem::path& path) {
    const TextFile text = ReadProfileText(path.string());
    FUZZ_CHECK(text.status == ReadStatus::Read, "a saved file cannot be read back: " + path.string());
    return text.content;
}

}  // namespace

}  // namespace nimbo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbo;
    using namespace nimbo::fuzz;
    CheckProfileRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string path = (ScratchFolder() / "input.cfg").string();
    WriteBytes(path, data, size);

    MemoryFieldSet fields(kClock);
    const MemoryFieldSet fresh = fields;
    test::ScriptedDialogs dialogs;
    const ImportResult first = ImportConfigFile(fields, dialogs, path);
    FUZZ_CHECK(first != ImportResult::Cancelled, "import without a file dialog was cancelled");
    if (first == ImportResult::Refused) {
        FUZZ_CHECK(FirstDifference(fields, fresh).empty(), "a refused file changed " + FirstDifference(fields, fresh));
        FUZZ_CHECK(dialogs.shown.size() == 1 && dialogs.shown[0].text == kNotConfigFileMessage,
                   "a refused file must say so, once");
        return 0;
    }

    try {
        ExportConfigFile(fields, path);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("settings read from a file cannot be saved: ") + e.what());
    }
    const std::string saved = Contents(path);

    MemoryFieldSet reread(kClock);
    test::ScriptedDialogs quiet;
    FUZZ_CHECK(ImportConfigFile(reread, quiet, path) == ImportResult::Imported, "a saved file is refused");
    FUZZ_CHECK(quiet.shown.empty(), "a saved file reads with a notice: " + quiet.shown.front().text);
    FUZZ_CHECK(FirstDifference(reread, fields).empty(), "saving changed " + FirstDifference(reread, fields));

    ExportConfigFile(reread, path);
    FUZZ_CHECK(Contents(path) == saved, "saving the same settings again changed the file");
    return 0;
}
