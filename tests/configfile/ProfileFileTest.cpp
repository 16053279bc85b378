#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "configfile/ProfileFile.h"

namespace nimbo {
namespace {

TEST(ProfileFile, ReadsValuesTheWayTheWindowsProfileFunctionsDo) {
    const ProfileFile file = ProfileFile::Parse(
        "loose=before any section\r\n"
        "[Main]\r\n"
        "  Plain = value with  inner blanks \t\r\n"
        "Double=\"  kept blanks  \"\n"
        "Single = 'quoted'\n"
        "Mismatched=\"open'\n"
        "Lone=\"\n"
        "Equals=a=b\n"
        "Empty=\n"
        "; Comment=not a key\n"
        "No equals sign\n"
        "Dup=first\n"
        "DUP=second\n"
        "High=\xB0\xE9\xFF\n"
        "[ Other ]\n"
        "Key=other\n"
        "[main]\n"
        "Dup=second section\n"
        "OnlyHere=ignored, the first [Main] wins\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Main", "plain", "value with  inner blanks"},
        {"MAIN", "Double", "  kept blanks  "},
        {"Main", "Single", "quoted"},
        {"Main", "Mismatched", "\"open'"},
        {"Main", "Lone", "\""},
        {"Main", "Equals", "a=b"},
        {"Main", "Empty", ""},
        {"Main", "Dup", "first"},
        {"Main", "High", "\xB0\xE9\xFF"},
        {"Other", "Key", "other"},
        {"Main", "; Comment", std::nullopt},
        {"Main", "No equals sign", std::nullopt},
        {"Main", "OnlyHere", std::nullopt},
        {"Main", "loose", std::nullopt},
        {"Main", "Missing", std::nullopt},
        {"Missing", "Plain", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Value(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST(ProfileFile, WritesKeysInPlaceAfterTheLastKeyOrInANewSection) {
    ProfileFile file = ProfileFile::Parse(
        "; header comment\n"
        "[A]\n"
        "one = 1\n"
        "Two=2\n"
        "; trailing comment of A\n"
        "\n"
        "[B]\n"
        "[c]");
    file.SetValue("a", "TWO", "zwei");   // replaced where it stands, keeping the file's spelling
    file.SetValue("A", "Three", "3");    // after the last key of A, before its trailing comment
    file.SetValue("B", "First", "x");    // a section without keys gets it after its header
    file.SetValue("D", "New", "y");      // a new section at the end, set off by a blank line
    file.SetValue("C", "k", "\xE4\xF6"); // 8-bit bytes as they are
    EXPECT_EQ(file.Serialize(),
              "; header comment\r\n"
              "[A]\r\n"
              "one = 1\r\n"
              "Two=zwei\r\n"
              "Three=3\r\n"
              "; trailing comment of A\r\n"
              "\r\n"
              "[B]\r\n"
              "First=x\r\n"
              "[c]\r\n"
              "k=\xE4\xF6\r\n"
              "\r\n"
              "[D]\r\n"
              "New=y\r\n");
}

TEST(ProfileFile, AnUntouchedCrLfFileSerializesToTheSameBytes) {
    for (const std::string content : {"; c\r\n[S]\r\n  odd  =  spacing  \r\nline\r\n\r\n[T]\r\nk=v\r\n",
                                      "\xEF\xBB\xBF[S]\r\nk=v\r\n"}) {
        EXPECT_EQ(ProfileFile::Parse(content).Serialize(), content);
    }
}

TEST(ProfileFile, AByteOrderMarkFromAnEditorDoesNotHideTheFirstSection) {
    EXPECT_EQ(ProfileFile::Parse("\xEF\xBB\xBF[!WARNING]\r\nApplication=x\r\n").Value("!WARNING", "Application"), "x");
}

TEST(ProfileFile, AValueWrittenIsTheValueReadBack) {
    for (const std::string_view value : {"", "plain", " leading", "trailing\t", "  both  ", "\"quoted\"", "'single'",
                                    "\"\"", "\"", "'", "\"mixed'", "a=b", "; not a comment", "[not a section]"}) {
        ProfileFile file;
        file.SetValue("S", "K", value);
        EXPECT_EQ(ProfileFile::Parse(file.Serialize()).Value("S", "K"), value) << "[" << value << "]";
    }
}

TEST(ProfileFile, RefusesAValueThatWouldBreakTheLine) {
    ProfileFile file;
    for (const std::string& value : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
        EXPECT_THROW(file.SetValue("S", "K", value), std::invalid_argument);
    }
    EXPECT_EQ(file.Serialize(), "");
}

}  // namespace
}  // namespace nimbo
