/*
 * Picks one Nimbo out of a device listing and opens it. FindDevice closes the link, enumerates
 * once, lets Choose decide and opens the chosen path; ChooseDevice runs the same Choose on a list
 * the caller already has, so the two follow the same rules. A refusal travels as the text in
 * whyNone, which FindDevice logs beneath the not-found line. DeviceLink carries the search
 * criteria in and the handles, path and serial number out.
 */
#include "device/DeviceLink.h"

#include <algorithm>
#include <cstdio>

#include "device/HidNodeAccess.h"

namespace nimbo {

namespace {

UserText JoinPaths(const std::vector<HidInterface>& list) {
    UserText text;
    for (const HidInterface& hid : list) {
        if (!text.Empty()) text += ", ";
        text += UserText::Path(hid.path);
    }
    return text;
}

// Four hex digits, a colon, four more and the terminator take 10 of the 16 bytes: 0x0483 and
// 0xA049 give "0483:a049".
std::string UsbId(const HidInterface& hid) {
    char id[16];
    std::snprintf(id, sizeof id, "%04x:%04x", hid.vendorId, hid.productId);
    return id;
}

struct Choice {
    std::optional<HidInterface> chosen;
    UserText whyNone;  // empty when there is nothing to add to the not-found line
};

// The one Nimbo with that serial number; a serial number that two of them report names
// neither, as a write must not go to the wrong one.
Choice ChooseBySerial(const std::vector<HidInterface>& all, const std::string& serial) {
    // Nimbos this user may not open are collected too, so such a twin still makes the serial
    // number ambiguous instead of leaving the other one to be taken.
    std::vector<HidInterface> having;
    for (const HidInterface& hid : all) {
        if (IsNimbo(hid) && hid.serialNumber == serial) having.push_back(hid);
    }
    const UserText shown = UserText::Path(QuotedWhereNeeded(serial));
    if (having.empty()) return {std::nullopt, "No Nimbo with the serial number " + shown + " is connected."};
    if (having.size() > 1) {
        return {std::nullopt, "Several Nimbos have the serial number " + shown + " (" + JoinPaths(having) +
                                  "); choose one with --device PATH."};
    }
    if (!having[0].mayOpen) return {std::nullopt, NoAccessLine(having)};
    return {having[0], {}};
}

// A devicePath outranks a serialNumber when both are set. Neither falls back to another Nimbo when
// it matches nothing usable; the scan for the first openable one runs only when both are absent.
Choice Choose(const std::vector<HidInterface>& all, const DeviceLink& link) {
    const std::optional<std::string>& devicePath = link.devicePath;
    if (!devicePath && link.serialNumber) return ChooseBySerial(all, *link.serialNumber);
    if (devicePath) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const HidInterface& h) { return h.path == *devicePath; });
        if (it == all.end()) return {std::nullopt, "There is no HID device at " + UserText::Path(*devicePath) + "."};
        // Another device is never sent a Nimbo's requests.
        if (!IsNimbo(*it)) {
            return {std::nullopt, UserText::Path(*devicePath) + " is not a Nimbo (USB id " + UsbId(*it) + "); it was not opened."};
        }
        if (!it->mayOpen) return {std::nullopt, NoAccessLine({*it})};
        return {*it, {}};
    }
    // Refused Nimbos matter only when the loop ends without a return: with the first refused and
    // the second openable, the second is taken and whyNone stays empty.
    std::vector<HidInterface> refused;
    for (const HidInterface& hid : all) {
        if (!IsNimbo(hid)) continue;
        if (hid.mayOpen) return {hid, {}};
        refused.push_back(hid);
    }
    return {std::nullopt, refused.empty() ? UserText() : NoAccessLine(refused)};
}

}  // namespace

bool IsNimbo(const HidInterface& hid) {
    return hid.vendorId == kNimboVendorId && hid.productId == kNimboProductId;
}

bool FindDevice(DeviceLink& link, HidBackend& backend, OperationLog& log) {
    // The old handles and found fields go before the search, so one that fails leaves nothing of
    // the previous device in the link.
    CloseDevice(link);
    link.foundPath.clear();
    link.foundSerial.clear();
    const std::vector<HidInterface> all = backend.Enumerate();
    const Choice choice = Choose(all, link);
    if (!choice.chosen) {
        log.AddLogLine(kNimboNotFoundLine);
        if (!choice.whyNone.Empty()) log.AddLogLine(choice.whyNone);
        return false;
    }
    const std::string& path = choice.chosen->path;
    link.foundPath = path;
    link.foundSerial = choice.chosen->serialNumber;
    link.writeHandle = backend.Open(path, HidAccess::Write);
    if (link.writeHandle) link.readHandle = backend.Open(path, HidAccess::Read);
    log.AddLogLine(kNimboFoundLine);

    if (link.announceChoice && !link.devicePath && !link.serialNumber) {
        std::vector<HidInterface> others;
        for (const HidInterface& hid : all) {
            if (IsNimbo(hid) && hid.path != path) others.push_back(hid);
        }
        if (!others.empty()) {
            // Cleared only when the line is logged, so a search that finds a single Nimbo leaves
            // the announcement due for a later one.
            link.announceChoice = false;
            log.AddLogLine("Several Nimbos are connected; using " + UserText::Path(path) + " (the others: " + JoinPaths(others) +
                           "). Choose one with --device PATH.");
        }
    }
    return true;
}

std::optional<HidInterface> ChooseDevice(const std::vector<HidInterface>& all, const DeviceLink& link, UserText& whyNone) {
    Choice choice = Choose(all, link);
    // Overwritten on success as well, so no text from an earlier call survives in the caller's
    // variable.
    whyNone = std::move(choice.whyNone);
    return std::move(choice.chosen);
}

void CloseDevice(DeviceLink& link) {
    // Resetting an absent handle does nothing, so a second close changes nothing. foundPath and
    // foundSerial stay, and still name the device after the close.
    link.writeHandle.reset();
    link.readHandle.reset();
}

std::vector<HidInterface> ListDevices(HidBackend& backend) {
    std::vector<HidInterface> nimbos;
    for (const HidInterface& hid : backend.Enumerate()) {
        if (IsNimbo(hid)) nimbos.push_back(hid);
    }
    return nimbos;
}

UserText NoAccessLine(const std::vector<HidInterface>& refused) {
    return UserText(refused.size() == 1 ? "This user may not open the Nimbo at " : "This user may not open the Nimbos at ") +
           JoinPaths(refused) + ": " + std::string(NoAccessRemedy()) + ".";
}

}  // namespace nimbo
