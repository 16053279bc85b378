// The HID backend over hidapi: the platform's own enumeration and report transfer.
#pragma once
#include "device/HidBackend.h"

namespace nimbo {

class HidapiBackend final : public HidBackend {
public:
    // Throws std::runtime_error when hidapi cannot start.
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidInterface> Enumerate() override;
    // hidapi opens a path for reading and writing alike; the handle then serves only the
    // direction it was asked for.
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;
};

}  // namespace nimbo
