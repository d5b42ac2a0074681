// One-member ZIP archives as the payload records carry them: local header
// with flags 2, no data descriptor, one central header with flags 0 and the
// attribute byte 0x20, and an end record without comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/write/deflate.h"
#include "zip/zip_format.h"

namespace sfx::pack {

struct ArchiveOptions {
    int level = kDefaultLevel;  // 1 to 12; zlib treats 10 to 12 as 9
    bool store = false;         // method 0 always
    DeflateEngine engine = DefaultEngine();
};

// What the headers of a member say.
struct MemberHeader {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
};

// Bytes an archive adds around the member's data.
inline size_t ArchiveOverhead(size_t nameLength) {
    return kZipLocalHeaderSize + kZipCentralHeaderSize + kZipEndRecordSize + 2 * nameLength;
}

// The local header (30 bytes and the name), in front of the data.
std::vector<uint8_t> LocalHeader(const MemberHeader& member);
// The central header and the end record, behind the data; the local header
// is at offset 0.
std::vector<uint8_t> CentralDirectory(const MemberHeader& member);

}  // namespace sfx::pack
