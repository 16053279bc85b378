// The configurator's operations, one per button of the main window, over the seams.
// The window and the command-line tool both drive this object; neither adds logic.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "session/ConfigSequences.h"
#include "fields/FieldSet.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

class HidBackend;
class ConfigImage;

inline constexpr std::string_view kVerifyStartLine = "Verify: reading the configuration back";
inline constexpr std::string_view kVerifySuccessLine = "Verify success: the device holds the configuration as written";
inline constexpr std::string_view kVerifyUnreadLine =
    "Verify error: the configuration was written, but it could not be read back; it is not verified";
inline constexpr std::string_view kVerifyStoppedLine =
    "Verify stopped: the configuration was written whole, but the read-back was stopped; it is not verified";

// What the read-back after a write found.
enum class VerifyOutcome {
    Same,     // the device holds every byte as it was sent
    Differs,  // `page` is the first that reads back otherwise
    Unread,   // the device was not found or a page did not arrive
    Stopped,  // the caller asked to stop before the last page
};

struct VerifyResult {
    VerifyOutcome outcome = VerifyOutcome::Unread;
    std::size_t page = 0;  // Differs: 0-based
};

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

    // After a WriteConfig that wrote every page: searches the device again, reads its 64
    // pages as Read config does (the fields and the read image stay as they were) and
    // compares them byte for byte with the write image, logging the outcome; a page that
    // differs is named with the settings it holds. `stop` is asked before each page.
    VerifyResult VerifyWrite(const std::function<bool()>& stop = {});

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
