// The dialogs seam: every message box and file choice the sequences show.
#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/UserText.h"

namespace nimbo {

inline constexpr std::string_view kApplicationTitle = "Nimbo Configurator";
inline constexpr std::string_view kConfigFileFilter = "Nimbo config files (*.cfg)|*.cfg";

struct FileDialogOptions {
    std::string initialDir;  // with a trailing path separator
    std::string filter;      // "description|pattern", empty for none
    std::string fileName;    // preset name, empty for none
    // Which dialog this is ("readFromFile", "saveToFile", "uploadFirmware"): a window remembers the
    // last folder used per dialog and starts there when `initialDir` does not exist.
    std::string dialog;
    std::string title;       // the dialog's caption, empty for the toolkit's own
    // Folders offered beside the file list as places to go (UTF-8, each with a trailing
    // separator); a window shows those that exist.
    std::vector<std::string> places{};
};

inline constexpr std::string_view kReadConfigDialogTitle = "Read configuration from file";
inline constexpr std::string_view kFirmwareDialogTitle = "Choose firmware file";

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The information box: title "Information", information icon, one OK button.
    virtual void Information(const UserText& text) = 0;
    // The plain message dialog: OK button, the application title as caption.
    virtual void Message(const UserText& text) = 0;
    // A message box with the information icon and a caption of its own.
    virtual void MessageBox(const UserText& text, std::string_view caption) = 0;
    // The error box for an error that escaped a click handler; `text` is the
    // error's message as raised, the full stop is added by ErrorBoxMessage.
    virtual void Error(const UserText& text) = 0;
    // Modal file choices; nullopt when the user cancels.
    virtual std::optional<std::string> OpenFile(const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogOptions& options) = 0;
    // A question with Yes and No, No being the default button: true for Yes. A shell
    // that cannot ask answers No, which is the default here.
    virtual bool Question(const UserText& text, std::string_view caption);
};

// The text an error box shows for a raised message: a full stop is appended when the
// message is not empty and its last character sorts after '.'.
std::string ErrorBoxText(std::string_view message);
UserText ErrorBoxMessage(const UserText& message);

}  // namespace nimbo

namespace nimbo {

// Runs a click handler the way the window does: an error that escapes it is shown in the
// error box (an error without a message as an empty box), and the program goes on.
// Returns false when an error escaped.
template <typename Handler>
bool RunClickHandler(Dialogs& dialogs, Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const UserTextError& e) {
        dialogs.Error(e.text());
    } catch (const std::exception& e) {
        dialogs.Error(e.what());
    } catch (...) {
        dialogs.Error("");
    }
    return false;
}

}  // namespace nimbo
