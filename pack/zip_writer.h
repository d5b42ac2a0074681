// One-member ZIP archives as the payload records carry them: local header
// with flags 2, no data descriptor, one central header with flags 0 and the
// attribute byte 0x20, and an end record without comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct ArchiveOptions {
    int level = 9;       // zlib level 1 to 9
    bool store = false;  // method 0 always
};

// Builds the archive. The member is deflated (method 8) unless storing is
// asked for or deflating does not make it smaller (method 0).
std::vector<uint8_t> MakeMemberArchive(const std::string& memberName, const uint8_t* content,
                                       size_t size, uint16_t dosDate, uint16_t dosTime,
                                       const ArchiveOptions& options);

// The same archive layout around data already compressed with method.
std::vector<uint8_t> WrapMemberArchive(const std::string& memberName, uint16_t method,
                                       const uint8_t* packed, size_t packedSize,
                                       uint32_t crc, uint32_t originalSize, uint16_t dosDate,
                                       uint16_t dosTime);

// Raw deflate (no zlib header) of size bytes at the given level.
std::vector<uint8_t> DeflateRaw(const uint8_t* content, size_t size, int level);

}  // namespace sfx::pack
