// The PE image checksum (the optional header's CheckSum field), which
// signing tools and drivers check, over the whole finished installer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>


namespace sfx::pack {

// The checksum of a file fed in order, piece by piece: the 16-bit words
// summed with their carries folded back, the CheckSum field itself taken as
// zero, plus the file's length.
class PeChecksum {
public:
    explicit PeChecksum(size_t checksumOffset) : checksumOffset_(checksumOffset) {}
    void Add(const uint8_t* data, size_t size);
    uint32_t Value() const;

private:
    size_t checksumOffset_;
    uint64_t position_ = 0;
    uint32_t sum_ = 0;
    uint32_t low_ = 0;  // the first byte of a word whose second is still to come
};

}  // namespace sfx::pack
