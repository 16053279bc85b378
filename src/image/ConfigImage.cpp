/*
 * Adds up the covered bytes and stores the total; a covered byte changed after Seal() needs
 * another Seal().
 */
#include "image/ConfigImage.h"

#include "seams/Bytes.h"

namespace nimbo {

std::uint32_t ConfigImage::ComputeChecksum() const {
    std::uint32_t sum = 0;
    for (std::size_t i = kChecksumFirst; i <= kChecksumLast; ++i) sum += bytes_[i];
    return sum;
}

void ConfigImage::Seal() {
    PutU32(bytes_, 0, 0);
    PutU32(bytes_, 0, ComputeChecksum());
}

}  // namespace nimbo
