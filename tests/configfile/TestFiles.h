// Scratch folders, whole-file reads and writes, and the fixtures beside these tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fields/FieldSet.h"
#include "nimbo/FactoryDefaults.h"

namespace nimbo::test {

// A fresh folder per test, removed with everything in it afterwards.
class TempFolder {
public:
    // Tries random names until create_directory makes a new folder. It gives false for a folder
    // that already exists, so a name in use by another test leads to a further attempt and is not
    // shared.
    TempFolder() {
        const std::filesystem::path base(::testing::TempDir());
        std::random_device random;
        for (int attempt = 0; path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("configfile-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
            if (attempt == 100) throw std::runtime_error("cannot create a folder in " + base.string());
        }
    }
    // Gives the owner's rights back first, since a test may have taken them from the folder and
    // remove_all could then not empty it. The error_code overloads keep a failed clean-up from
    // throwing out of the destructor.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Builds the path and creates nothing, so it also serves for files meant to be missing.
    std::string File(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // Lists the top level, in whatever order the file system gives; sort the names before
    // comparing them with a fixed list.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, just like an empty file. Binary mode keeps
// line ends as they are.
inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Joins the two without a separator, so NIMBO_CONFIGFILE_FIXTURES has to end in one.
inline std::string FixturePath(std::string_view name) { return std::string(NIMBO_CONFIGFILE_FIXTURES) + std::string(name); }

// A fixture's bytes with the build's factory host names and passwords put in for the
// @...@ placeholders, which a distributor may change.
inline std::string Fixture(std::string_view name) {
    std::string text = ReadBytes(FixturePath(name));
    const std::pair<std::string_view, std::string_view> placeholders[] = {
        {"@APRSIS_PASS@", defaults::kAprsisPass},       {"@TELNET_PASSWORD@", defaults::kTelnetPassword},
        {"@NTP_SERVER@", defaults::kNtpServer},         {"@WU_NORMAL_SERVER@", defaults::kWuNormalServer},
        {"@WU_RAPIDFIRE_SERVER@", defaults::kWuRapidfireServer},
    };
    for (const auto& [token, value] : placeholders) {
        // Goes on searching behind the inserted value, so a value that contains its own
        // placeholder cannot make the loop run forever.
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

// Every value of every field, to tell whether anything changed.
inline std::vector<std::string> Snapshot(const FieldSet& fields) {
    // Entries follow kFieldTable, which lets tests pick one with Index(id). The enabled state is
    // part of the text, so a field that is merely disabled counts as changed.
    std::vector<std::string> values;
    for (const FieldDef& def : kFieldTable) {
        std::string v = def.kind == FieldKind::Choice     ? std::to_string(fields.ItemIndex(def.id))
                        : def.kind == FieldKind::CheckBox ? std::to_string(fields.Checked(def.id))
                                                          : fields.Text(def.id);
        values.push_back(std::string(def.name) + "=" + v + (fields.Enabled(def.id) ? "" : " (disabled)"));
    }
    return values;
}

// Both arguments name the same moment, read as UTC: 20519 days of 86400 seconds plus 32742 seconds
// for 09:05:42 give 1772874342. Change them together.
inline const FixedClock kTestClock({2026, 3, 7, 9, 5, 42}, 1'772'874'342);

}  // namespace nimbo::test
