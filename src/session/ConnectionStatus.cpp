/*
 * Turns the list of interfaces and the link's aim into one status text. ChooseDevice makes the
 * pick, so the text follows the aim instead of naming just any Nimbo; without a pick it gives the
 * access hint or ChooseDevice's own reason.
 */
#include "session/ConnectionStatus.h"

#include <algorithm>
#include <string>

#include "device/HidNodeAccess.h"

namespace nimbo {

UserText ConnectionStatus(const std::vector<HidInterface>& present, const DeviceLink& aim) {
    std::vector<HidInterface> nimbos;
    std::copy_if(present.begin(), present.end(), std::back_inserter(nimbos), IsNimbo);
    if (nimbos.empty()) return kNoNimboConnectedText;
    UserText whyNone;
    const std::optional<HidInterface> chosen = ChooseDevice(present, aim, whyNone);
    if (chosen) {
        UserText text = kNimboConnectedText;
        text += UserText::Path(chosen->path);
        if (!chosen->serialNumber.empty()) text += ", serial " + UserText::Path(QuotedWhereNeeded(chosen->serialNumber));
        // The early return for an empty list keeps this subtraction from wrapping. Three Nimbos
        // give "2 other Nimbos are connected", and a single one adds nothing.
        if (const std::size_t others = nimbos.size() - 1; others > 0) {
            text += " (the buttons use this one; " + std::to_string(others) +
                    (others == 1 ? " other Nimbo is connected)" : " other Nimbos are connected)");
        }
        return text;
    }
    // The search refused the Nimbos it would have taken for want of access: the same hint
    // as the log's line.
    std::vector<HidInterface> refused;
    for (const HidInterface& hid : nimbos) {
        // A path outranks a serial number; with neither set, every Nimbo counts as aimed at.
        const bool aimed = aim.devicePath ? hid.path == *aim.devicePath
                                          : !aim.serialNumber || hid.serialNumber == *aim.serialNumber;
        if (aimed && !hid.mayOpen) refused.push_back(hid);
    }
    // Equal texts show that access was the reason; a different reason is passed on unchanged.
    if (!refused.empty() && whyNone.Bytes() == NoAccessLine(refused).Bytes()) {
        return UserText(kNimboRefusedText) + " " + std::string(NoAccessRemedy()) + ".";
    }
    return whyNone.Empty() ? UserText(kNoNimboConnectedText) : whyNone;
}

}  // namespace nimbo
