#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ConsoleDialogs.h"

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

TEST(ConsoleDialogs, PrintWhatEachBoxShowsAndAnswerFileDialogsInOrder) {
    Streams s;
    Console console(s.out, s.err, false);
    ConsoleDialogs dialogs(console);
    dialogs.Information("Callsign - too short (ex. NOCALL-4).");
    dialogs.Error("'' is not a valid integer value");
    dialogs.Error("Ends in a bracket)");
    dialogs.MessageBox("Firmware file error.", "File to long.");
    dialogs.Message("Firmware version: 1.09");
    dialogs.SetMessagesAreData(true);
    dialogs.Message("Firmware version: 2.50");
    EXPECT_EQ(s.err.str(),
              "Callsign - too short (ex. NOCALL-4).\n'' is not a valid integer value.\nEnds in a bracket)\n"
              "File to long.: Firmware file error.\nFirmware version: 1.09\n");
    EXPECT_EQ(s.out.str(), "Firmware version: 2.50\n");

    dialogs.AnswerNextFileDialog("a.cfg");
    dialogs.AnswerNextFileDialog("b.cfg");
    EXPECT_EQ(dialogs.OpenFile({}), "a.cfg");
    EXPECT_EQ(dialogs.SaveFile({}), "b.cfg");
    EXPECT_EQ(dialogs.OpenFile({}), std::nullopt);
}

}  // namespace
}  // namespace nimbo::cli
