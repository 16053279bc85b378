#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ConsoleDialogs.h"
#include "seams/SignalHold.h"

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
                    [columns] { return std::optional<int>(columns); });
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

TEST(Console, ControlCharactersAreShownAsHexEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text, two\nlines", "plain text, two\nlines"},
        {"v\x1b[2J\r\t\x7f", "v\\x1B[2J\\x0D\\x09\\x7F"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"caf\xc3\xa9 / caf\xe9", "caf\xc3\xa9 / caf\xe9"},  // UTF-8 and ISO-8859-1 letters stay
        {"\x9b" "2J", "\\x9B2J"},                             // C1, raw
        {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},                    // C1, in UTF-8
        {"\xc3", "\xc3"},                                      // a sequence cut short
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Printable(text), shown) << text;
}

// A request to end the program that comes while a transfer is held is told once, on a
// line of its own, and the bar goes on beneath it.
TEST(Console, AHeldRequestToEndIsToldOnceBetweenTheLines) {
    Streams s;
    {
        Console log(s.out, s.err, true);
        const SignalHold hold;
        log.BeginProgress(4);
        Pages(log, 1, 2, 4, "Page written: ");
        std::raise(SIGINT);
        std::raise(SIGTERM);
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
