#include "session/Configurator.h"

#include <utility>

#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "session/ConfigSequences.h"
#include "device/ConfigTransfer.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareFile.h"
#include "fields/FieldFailure.h"
#include "session/FirmwareUpload.h"
#include "image/ConfigImage.h"
#include "session/ConfigComparison.h"

namespace nimbo {

// The images, the link and the firmware buffer live here, once, for the whole program.
struct Configurator::State {
    FieldSet& fields;
    OperationLog& log;
    Dialogs& dialogs;
    HidBackend& backend;
    const Clock& clock;
    ConfigImage writeImage;
    ConfigImage readImage;
    DeviceLink link;
    FirmwareBuffer firmware{};
    std::optional<FieldId> failedField;

    DeviceContext Context() { return DeviceContext{backend, link, log, dialogs}; }
};

Configurator::Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, HidBackend& backend,
                           const Clock& clock)
    : state_(std::make_unique<State>(State{fields, log, dialogs, backend, clock, {}, {}, {}, {}, {}})) {}

namespace {

// Runs an operation that may stop at a field, noting the field of a conversion error on
// its way to the click handler.
template <typename Operation>
bool NotingFailedField(std::optional<FieldId>& failedField, Operation&& operation) {
    failedField.reset();
    try {
        return operation();
    } catch (const FieldConversionError& e) {
        failedField = e.field();
        throw;
    }
}

}  // namespace

Configurator::~Configurator() = default;

void Configurator::ChooseDevice(std::optional<std::string> path, bool announceChoice) {
    state_->link.devicePath = std::move(path);
    state_->link.announceChoice = announceChoice;
}

ReadConfigResult Configurator::ReadConfig() {
    DeviceContext context = state_->Context();
    return ReadConfigSequence(context, state_->readImage, state_->fields);
}

bool Configurator::WriteConfig() {
    DeviceContext context = state_->Context();
    return NotingFailedField(state_->failedField, [&] {
        return WriteConfigSequence(context, state_->writeImage, state_->fields, state_->clock, &state_->failedField);
    });
}

bool Configurator::UploadFirmware() {
    DeviceContext context = state_->Context();
    return UploadFirmwareSequence(context, state_->firmware);
}

VerifyResult Configurator::VerifyWrite(const std::function<bool()>& stop) {
    OperationLog& log = state_->log;
    log.AddLogLine(kVerifyStartLine);
    ConfigImage readBack;
    bool read = false;
    {
        // The Nimbo that was written, and no other that the search would take now.
        DeviceLink& link = state_->link;
        const std::optional<std::string> chosen = link.devicePath;
        if (!link.foundPath.empty()) link.devicePath = link.foundPath;
        DeviceLinkCloser closer(link);
        if (FindDevice(link, state_->backend, log)) read = ReadConfigPages(readBack, link, log, stop);
        link.devicePath = chosen;
    }
    if (!read) {
        const bool stopped = stop && stop();
        log.AddLogLine(stopped ? kVerifyStoppedLine : kVerifyUnreadLine);
        return {stopped ? VerifyOutcome::Stopped : VerifyOutcome::Unread, 0};
    }
    const auto page = FirstDifferingPage(state_->writeImage, readBack);
    if (!page) {
        log.AddLogLine(kVerifySuccessLine);
        return {VerifyOutcome::Same, 0};
    }
    log.AddLogLine("Verify error: page " + std::to_string(*page + 1) + "/" + std::to_string(ConfigImage::kPageCount) +
                   " reads back otherwise than it was written; it holds " + PageContents(*page));
    return {VerifyOutcome::Differs, *page};
}

bool Configurator::SaveToFile() {
    return NotingFailedField(state_->failedField, [&] { return nimbo::SaveToFile(state_->fields, state_->dialogs); });
}

bool Configurator::ReadFromFile() { return nimbo::ReadFromFile(state_->fields, state_->dialogs); }

std::optional<FieldId> Configurator::TakeFailedField() { return std::exchange(state_->failedField, std::nullopt); }

const ConfigImage& Configurator::ReadImage() const { return state_->readImage; }

const ConfigImage& Configurator::WriteImage() const { return state_->writeImage; }

}  // namespace nimbo
