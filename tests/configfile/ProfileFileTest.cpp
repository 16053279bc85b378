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

// Old Mac editors end lines with a lone CR; Windows ones with CR LF; Unix ones with LF.
// A CR that is not followed by LF ends its line too, so no value ever holds one.
TEST(ProfileFile, EveryLineEndEndsALineAndLinesAreNumberedAsAnEditorShowsThem) {
    const std::string content =
        "\xEF\xBB\xBF; comment\r"
        "loose=1\n"
        "[Telnet]\r\n"
        "Telnet_user=ad\rmin\r\n"
        "\r\r"
        "Telnet_pass= \"a b\" \n"
        "[Other]\r"
        "Telnet_user=last";
    ProfileFile file = ProfileFile::Parse(content);
    EXPECT_EQ(file.Value("Telnet", "Telnet_user"), "ad");
    EXPECT_EQ(file.Value("Telnet", "min"), std::nullopt);
    EXPECT_EQ(file.Line("telnet", "telnet_pass"), 8u);
    EXPECT_EQ(file.Line("Other", "Telnet_user"), 10u);
    EXPECT_EQ(file.Line("Telnet", "Missing"), std::nullopt);

    std::vector<std::string> keys;
    for (const ProfileFile::Key& key : file.Keys()) {
        keys.push_back(std::to_string(key.line) + " [" + std::string(key.section) + "] " + std::string(key.name) + "=" +
                       key.value);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"2 [] loose=1", "4 [Telnet] Telnet_user=ad",
                                              "8 [Telnet] Telnet_pass=a b", "10 [Other] Telnet_user=last"}));

    // Written back, every line ends in CR LF; the part after the lone CR stays a line of
    // its own, so reading the saved file gives the same values.
    file.SetValue("Telnet", "Telnet_user", "admin");
    file.SetValue("Telnet", "Added", "x");
    const std::string saved = file.Serialize();
    EXPECT_EQ(saved,
              "\xEF\xBB\xBF; comment\r\n"
              "loose=1\r\n"
              "[Telnet]\r\n"
              "Telnet_user=admin\r\n"
              "min\r\n"
              "\r\n"
              "\r\n"
              "Telnet_pass= \"a b\" \r\n"
              "Added=x\r\n"
              "[Other]\r\n"
              "Telnet_user=last\r\n");
    EXPECT_EQ(file.Line("Telnet", "Added"), std::nullopt);
    EXPECT_EQ(ProfileFile::Parse(saved).Line("Telnet", "Added"), 9u);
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
