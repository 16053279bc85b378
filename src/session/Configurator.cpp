#include "session/Configurator.h"

#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "device/ConfigSequences.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareUpload.h"
#include "image/ConfigImage.h"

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

    DeviceContext Context() { return DeviceContext{backend, link, log, dialogs}; }
};

Configurator::Configurator(FieldSet& fields, OperationLog& log, Dialogs& dialogs, HidBackend& backend,
                           const Clock& clock)
    : state_(std::make_unique<State>(State{fields, log, dialogs, backend, clock, {}, {}, {}, {}})) {}

Configurator::~Configurator() = default;

bool Configurator::ReadConfig() {
    DeviceContext context = state_->Context();
    return ReadConfigSequence(context, state_->readImage, state_->fields);
}

bool Configurator::WriteConfig() {
    DeviceContext context = state_->Context();
    return WriteConfigSequence(context, state_->writeImage, state_->fields, state_->clock);
}

bool Configurator::UploadFirmware() {
    DeviceContext context = state_->Context();
    return UploadFirmwareSequence(context, state_->firmware);
}

bool Configurator::SaveToFile() { return nimbo::SaveToFile(state_->fields, state_->dialogs); }

bool Configurator::ReadFromFile() { return nimbo::ReadFromFile(state_->fields, state_->dialogs); }

const ConfigImage& Configurator::ReadImage() const { return state_->readImage; }

const ConfigImage& Configurator::WriteImage() const { return state_->writeImage; }

}  // namespace nimbo
