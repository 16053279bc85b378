#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/Console.h"
#include "cli/ConsoleDialogs.h"
#include "platform/SignalHold.h"

namespace nimbo::cli {
namespace {

// What a terminal shows for `raw`: carriage return, erase to line end and line feed applied.
std::vector<std::string> Screen(const std::string& raw) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string& line = lines.back();
        if (raw.compare(i, 3, "\x1b[K") == 0) {
            line.resize(column);
            i += 2;
        } else if (raw[i] == '\r') {
            column = 0;
        } else if (raw[i] == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = raw[i];
            } else {
                line += raw[i];
            }
            ++column;
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

void Pages(Console& log, int first, int last, int total, const char* text) {
    for (int n = first; n <= last; ++n) {
        log.AddLogLine(text + std::to_string(n) + "/" + std::to_string(total));
        log.StepProgress();
    }
}

struct Streams {
    std::ostringstream out;
    std::ostringstream err;
};

// Quiet, on a terminal or not: no page line and no bar, but the line after the last page
// and a failed page with its reason; the progress lines named are left out.
TEST(Console, QuietLeavesOutThePagesAndTheProgressLines) {
    for (const bool live : {false, true}) {
        Streams s;
        {
            Console log(s.out, s.err, live);
            log.SetQuiet(true, {"Nimbo found, vid: Vid_0483, pid: A049"});
            log.AddLogLine("Nimbo found, vid: Vid_0483, pid: A049");
            log.BeginProgress(3);
            Pages(log, 1, 3, 3, "Page written: ");
            log.AddLogLine("Eeprom write success");
            log.ResetProgress();
            log.BeginProgress(3);
            Pages(log, 1, 1, 3, "Page read: ");
            log.AddLogLine("Page read error: 2/3");
            log.AddLogLine("The device did not answer within 3000 ms.");
            log.Message("Nimbo found, vid: Vid_0483, pid: A049 is a message here, and said");
        }
        EXPECT_EQ(s.err.str(), "Eeprom write success\nPage read error: 2/3\nThe device did not answer within 3000 ms.\n"
                               "Nimbo found, vid: Vid_0483, pid: A049 is a message here, and said\n")
            << live;
        EXPECT_EQ(s.out.str(), "");
    }
}

TEST(Console, NotOnATerminalEveryLineIsPrinted) {
    Streams s;
    {
        Console log(s.out, s.err, false);
        log.AddLogLine("Nimbo found, vid: Vid_0483, pid: A049");
        log.BeginProgress(3);
        Pages(log, 1, 3, 3, "Page written: ");
        log.AddLogLine("Eeprom write success");
        log.ResetProgress();
        log.Data("/dev/hidraw3");
    }
    EXPECT_EQ(s.err.str(),
              "Nimbo found, vid: Vid_0483, pid: A049\nPage written: 1/3\nPage written: 2/3\nPage written: 3/3\n"
              "Eeprom write success\n");
    EXPECT_EQ(s.out.str(), "/dev/hidraw3\n");
}

TEST(Console, OnATerminalPagesBecomeABarAndTheOtherLinesStay) {
    Streams s;
    {
        Console log(s.out, s.err, true);
        log.AddLogLine("Nimbo found, vid: Vid_0483, pid: A049");
        log.BeginProgress(64);
        Pages(log, 1, 64, 64, "Page written: ");
        log.AddLogLine("Eeprom write success");
        log.ResetProgress();
    }
    EXPECT_EQ(Screen(s.err.str()),
              (std::vector<std::string>{"Nimbo found, vid: Vid_0483, pid: A049",
                                        "[##############################] Page written: 64/64",
                                        "Eeprom write success"}));
    EXPECT_EQ(s.err.str().find("Page written: 5/64\n"), std::string::npos);
}

// A failed page has no step after it: it must show in full, beneath the bar, and before
// whatever the sequence says next, a dialog included.
TEST(Console, OnATerminalAFailedPageShowsBeforeWhatFollows) {
    Streams s;
    {
        Console log(s.out, s.err, true);
        ConsoleDialogs dialogs(log);
        log.AddLogLine("Nimbo found, vid: Vid_0483, pid: A049");
        log.BeginProgress(64);
        Pages(log, 1, 9, 64, "Page read: ");
        log.AddLogLine("Page read error: 10/64");
        log.AddLogLine("Eeprom read success.");
        log.AddLogLine("Nimbo found, vid: Vid_0483, pid: A049");
        dialogs.Message("Firmware version: 1.09");

        log.BeginProgress(64);
        log.AddLogLine("Page read error: 1/64");
        dialogs.Information("Uncompatible configuration version:\nDevice: x");
    }
    EXPECT_EQ(Screen(s.err.str()), (std::vector<std::string>{
                                       "Nimbo found, vid: Vid_0483, pid: A049",
                                       "[####                          ] Page read: 9/64",
                                       "Page read error: 10/64",
                                       "Eeprom read success.",
                                       "Nimbo found, vid: Vid_0483, pid: A049",
                                       "Firmware version: 1.09",
                                       "[                              ] 0/64",
                                       "Page read error: 1/64",
                                       "Uncompatible configuration version:",
                                       "Device: x",
                                   }));
}

TEST(Console, OnATerminalATransferOfNoPagesDrawsNoBar) {
    Streams s;
    {
        Console log(s.out, s.err, true);
        log.BeginProgress(0);
        log.AddLogLine("Firmware upgrade success");
        log.ResetProgress();
    }
    EXPECT_EQ(s.err.str(), "Firmware upgrade success\n");
}

// The last drawing of the bar on a terminal `columns` wide, for page 12 of 64.
std::string BarAt(int columns) {
    std::ostringstream out;
    std::ostringstream err;
    {
        Console log([](std::string_view) { return std::optional<std::string>(); }, err,
                    [columns] { return std::optional<int>(columns); }, TerminalEncoding::Utf8);
        log.BeginProgress(64);
        Pages(log, 1, 12, 64, "Page written: ");
    }
    const std::string all = err.str();
    const std::size_t from = all.rfind('\r') + 1;
    return all.substr(from, all.rfind("\x1b[K") - from);
}

TEST(Console, OnATerminalTheBarNeverReachesTheLastColumn) {
    const std::pair<int, std::string> cases[] = {
        {80, "[#####                         ] Page written: 12/64"},
        {40, "[###              ] Page written: 12/64"},
        {28, "[     ] Page written: 12/64"},
        {27, "Page written: 12/64"},
        {20, "Page written: 12/64"},
        {19, "[#         ] 12/64"},
        {14, "[     ] 12/64"},
        {13, "12/64"},
        {4, "12/"},
        {1, ""},
        {0, ""},
    };
    for (const auto& [columns, bar] : cases) EXPECT_EQ(BarAt(columns), bar) << columns;
}

// Each text as the source holds it, and as a UTF-8 and an ASCII terminal get it.
TEST(Console, TextIsShownInTheTerminalsEncodingWithControlCharactersEscaped) {
    using enum TextEncoding;
    const struct {
        std::string text;
        TextEncoding from;
        std::string utf8;
        std::string ascii;
    } cases[] = {
        {"v\x1b[2J\r\t\x7f", Latin1, "v\\x1B[2J\\x0D\\x09\\x7F", "v\\x1B[2J\\x0D\\x09\\x7F"},
        {std::string("a\0b\n", 4), Latin1, "a\\x00b\\x0A", "a\\x00b\\x0A"},
        // ISO-8859-1 letters and 0xFF; a UTF-8 pair in 8-bit text is two letters.
        {"caf\xe9 \xff", Latin1, "caf\xc3\xa9 \xc3\xbf", "caf\\xE9 \\xFF"},
        {"\xc3\xa9", Latin1, "\xc3\x83\xc2\xa9", "\\xC3\\xA9"},
        {"\x9b" "2J \xa0", Latin1, "\\x9B2J \xc2\xa0", "\\x9B2J \\xA0"},  // C1 escaped, NBSP shown
        // A serial number in UTF-8; bytes that are no UTF-8 have no character.
        {"NB-\xc3\xa9\xe2\x82\xac", Utf8, "NB-\xc3\xa9\xe2\x82\xac", "NB-\\xC3\\xA9\\xE2\\x82\\xAC"},
        {"\n\xc2\x9b \xe9 \xc3", Utf8, "\\x0A\\xC2\\x9B \\xE9 \\xC3", "\\x0A\\xC2\\x9B \\xE9 \\xC3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Printable(c.text, c.from, TerminalEncoding::Utf8), c.utf8) << c.text;
        EXPECT_EQ(Printable(c.text, c.from, TerminalEncoding::Ascii), c.ascii) << c.text;
    }
}

// A message keeps its lines; its path is UTF-8, the rest 8-bit text, its reason below it.
TEST(Console, AMessageShowsEachPartInItsEncoding) {
    const UserText message = UserText::Path("/home/j\xc3\xb6rg/a.cfg") + ":3: caf\xe9\nline two\x1b";
    const std::pair<TerminalEncoding, std::string> cases[] = {
        {TerminalEncoding::Utf8, "/home/j\xc3\xb6rg/a.cfg:3: caf\xc3\xa9\nline two\\x1B\nno \xc3\xa9\n"},
        {TerminalEncoding::Ascii, "/home/j\\xC3\\xB6rg/a.cfg:3: caf\\xE9\nline two\\x1B\nno \\xE9\n"},
    };
    for (const auto& [encoding, shown] : cases) {
        Streams s;
        Console(s.out, s.err, false, encoding).Message(message.Because("no \xe9"));
        EXPECT_EQ(s.err.str(), shown);
    }
}

#ifndef _WIN32
// A request to end the program that comes while a transfer is held is told once, on a
// line of its own, and the bar goes on beneath it.
// POSIX signals: Windows asks a console's Ctrl+C handler instead.
TEST(Console, AHeldRequestToEndIsToldOnceBetweenTheLines) {
    Streams s;
    {
        Console log(s.out, s.err, true);
        const SignalHold hold;
        log.BeginProgress(4);
        Pages(log, 1, 2, 4, "Page written: ");
        // As a terminal's Ctrl+C or `kill` sends them: to the process, not to this thread.
        ::kill(::getpid(), SIGINT);
        ::kill(::getpid(), SIGTERM);
        for (int i = 0; i < 5000 && !SignalHold::Requested(); ++i) std::this_thread::sleep_for(1ms);
        Pages(log, 3, 4, 4, "Page written: ");
        log.AddLogLine("Eeprom write success");
        log.ResetProgress();
    }
    EXPECT_EQ(Screen(s.err.str()), (std::vector<std::string>{
                                       "[###############               ] Page written: 2/4",
                                       std::string(kInterruptedLine),
                                       "[##############################] Page written: 4/4",
                                       "Eeprom write success",
                                   }));
    EXPECT_TRUE(SignalHold::Requested());
}
#endif

TEST(ConsoleDialogs, PrintWhatEachBoxShowsAndAnswerFileDialogsInOrder) {
    Streams s;
    Console console(s.out, s.err, false);
    ConsoleDialogs dialogs(console);
    dialogs.Information("Callsign - too short (ex. NOCALL-4).");
    dialogs.Error("'' is not a valid integer value");
    dialogs.Error("Ends in a bracket)");
    dialogs.MessageBox("Firmware file error.", "File to long.");
    dialogs.MessageBox("File open error.", "File open error");
    dialogs.Message("Firmware version: 1.09");
    dialogs.SetMessagesAreData(true);
    dialogs.Message("Firmware version: 2.50");
    EXPECT_EQ(s.err.str(),
              "Callsign - too short (ex. NOCALL-4).\n'' is not a valid integer value.\nEnds in a bracket)\n"
              "File to long.: Firmware file error.\nFile open error.\nFirmware version: 1.09\n");
    EXPECT_EQ(s.out.str(), "Firmware version: 2.50\n");

    dialogs.AnswerNextFileDialog("a.cfg");
    dialogs.AnswerNextFileDialog("b.cfg");
    EXPECT_EQ(dialogs.OpenFile({}), "a.cfg");
    EXPECT_EQ(dialogs.SaveFile({}), "b.cfg");
    EXPECT_EQ(dialogs.OpenFile({}), std::nullopt);
}

}  // namespace
}  // namespace nimbo::cli
