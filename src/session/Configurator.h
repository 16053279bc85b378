// The configurator's operations, one per button of the main window, over the seams.
// The window and the command-line tool both drive this object; neither adds logic.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "device/ConfigSequences.h"
#include "fields/FieldSet.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

class HidBackend;
class ConfigImage;

class Configurator {
public:
    Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, HidBackend& backend, const Clock& clock);
    ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    // Which device the operations search for: exactly the interface at `path`, or without
    // it the first Nimbo this user may open; `announceChoice`: log which Nimbo was taken
    // when several are connected.
    void ChooseDevice(std::optional<std::string> path, bool announceChoice);

    // Each returns true when the operation did all it set out to do; the window ignores
    // the result (the log and the dialogs have said everything), the command-line tool
    // turns it into its exit status. Errors that escape a click handler (a field text
    // that is no number, a file that cannot be written) are thrown to the caller.
    ReadConfigResult ReadConfig();  // "Read config"
    bool WriteConfig();     // "Write config"
    bool UploadFirmware();  // "Upload firmware"
    bool SaveToFile();      // "Save to file"
    bool ReadFromFile();    // "Read from file"

    // The field that the last operation's validation or conversion message was about, once:
    // the window shows it after the message. Empty when the message was about no field.
    std::optional<FieldId> TakeFailedField();

    // The program-wide read image and the window's write image, for the tools that
    // pack or unpack without a device.
    const ConfigImage& ReadImage() const;
    const ConfigImage& WriteImage() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace nimbo
