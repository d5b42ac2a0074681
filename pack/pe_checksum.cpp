/*
 * Computes the checksum of a PE image and stores it in the file's header. Add takes pieces of any
 * length in file order, since position_ and low_ carry an odd byte over to the next call, and it
 * counts the four bytes of the checksum field as zero.
 */
#include "pack/pe_checksum.h"

#include <algorithm>
#include <vector>

#include "format/le32.h"

namespace sfx::pack {

namespace {

// Adds the carry back into the low 16 bits. One pass can leave a 17th bit: 0x1FFFF gives 0x10000,
// which is why Value folds again.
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

bool WritePeChecksum(OutputFile* out, int64_t size, size_t checksumOffset, std::string* error) {
    PeChecksum checksum(checksumOffset);
    std::vector<uint8_t> piece(1u << 20);
    for (int64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(size - at, piece.size()));
        if (!out->ReadAt(at, piece.data(), n, error)) return false;
        checksum.Add(piece.data(), n);
        at += static_cast<int64_t>(n);
    }
    uint8_t field[4];
    WriteLE32(field, checksum.Value());
    return out->WriteAt(static_cast<int64_t>(checksumOffset), field, sizeof(field), error) &&
           out->Seek(size, error);
}

}  // namespace sfx::pack
