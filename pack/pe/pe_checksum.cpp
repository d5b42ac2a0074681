/*
 * Sums a file as little-endian 16-bit words fed in order; the position and the pending low byte
 * outlive each Add call, so a piece may end in the middle of a word.
 */
#include "pack/pe/pe_checksum.h"

#include <algorithm>
#include <vector>

#include "format/le32.h"

namespace sfx::pack {

namespace {

// Two 16-bit values stay within 16 bits after one fold: 0xFFFF + 0xFFFF = 0x1FFFE gives 0xFFFF.
uint32_t Fold(uint32_t sum) { return (sum & 0xFFFF) + (sum >> 16); }

}  // namespace

void PeChecksum::Add(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i, ++position_) {
        const bool inField = position_ >= checksumOffset_ && position_ < checksumOffset_ + 4;
        const uint32_t byte = inField ? 0 : data[i];
        if ((position_ & 1) == 0) {
            low_ = byte;
        } else {
            sum_ = Fold(sum_ + (low_ | (byte << 8)));
        }
    }
}

uint32_t PeChecksum::Value() const {
    uint32_t sum = sum_;
    if ((position_ & 1) != 0) sum = Fold(sum + low_);  // an odd length: a last half word
    return Fold(sum) + static_cast<uint32_t>(position_);
}

}  // namespace sfx::pack
