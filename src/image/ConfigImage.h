// The device's configuration as 2048 bytes in 64 pages of 32 bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nimbo {

inline constexpr std::string_view CONFIG_VERSION = "v1.09";

class ConfigImage {
public:
    static constexpr std::size_t kSize = 2048;
    static constexpr std::size_t kPageSize = 32;
    static constexpr std::size_t kPageCount = kSize / kPageSize;
    // Bytes 4..1127 are covered by the image checksum stored at offset 0.
    static constexpr std::size_t kChecksumFirst = 4;
    static constexpr std::size_t kChecksumLast = 1127;

    ConfigImage() { Clear(); }

    void Clear() { bytes_.fill(0); }

    std::span<std::uint8_t, kPageSize> Page(std::size_t n) {
        return std::span<std::uint8_t, kPageSize>(bytes_.data() + n * kPageSize, kPageSize);
    }
    std::span<const std::uint8_t, kPageSize> Page(std::size_t n) const {
        return std::span<const std::uint8_t, kPageSize>(bytes_.data() + n * kPageSize, kPageSize);
    }

    std::span<std::uint8_t, kSize> Bytes() { return bytes_; }
    std::span<const std::uint8_t, kSize> Bytes() const { return bytes_; }

    // The sum of bytes 4..1127 as unsigned values.
    std::uint32_t ComputeChecksum() const;
    // Zeroes bytes 0..3, then stores ComputeChecksum() there, little-endian.
    void Seal();

    friend bool operator==(const ConfigImage&, const ConfigImage&) = default;

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace nimbo
