/*
 * Serializes the bytes that surround one ZIP member, leaving the member's data to the caller.
 * LocalHeader gives what goes in front of the data, CentralDirectory what goes behind it. Both
 * repeat the same MemberHeader fields, so crc, packedSize and size must be final before the first
 * call and unchanged for the second.
 */
#include "pack/write/zip_writer.h"



#include "format/le32.h"
#include "zip/crc32.h"
#include "zip/zip_format.h"

namespace sfx::pack {

namespace {

constexpr uint32_t kLocalSignature = kZipLocalHeaderSig;
constexpr uint32_t kCentralSignature = kZipCentralHeaderSig;
constexpr uint32_t kEndSignature = kZipEndRecordSig;
constexpr uint16_t kLocalFlags = kZipFlagDeflateMax;
constexpr uint16_t kCentralFlags = 0;
constexpr uint32_t kArchiveAttribute = kZipAttributeArchive;

void Put16(std::vector<uint8_t>* out, uint16_t v) {
    uint8_t b[2];
    WriteLE16(b, v);
    out->insert(out->end(), b, b + 2);
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t b[4];
    WriteLE32(b, v);
    out->insert(out->end(), b, b + 4);
}

// Any method other than deflate gets the stored version.
uint16_t VersionNeeded(uint16_t method) {
    return method == kZipMethodDeflated ? kZipVersionDeflated : kZipVersionStored;
}

}  // namespace

std::vector<uint8_t> LocalHeader(const MemberHeader& m) {
    std::vector<uint8_t> out;
    out.reserve(kZipLocalHeaderSize + m.name.size());
    Put32(&out, kLocalSignature);
    Put16(&out, VersionNeeded(m.method));
    Put16(&out, kLocalFlags);
    Put16(&out, m.method);
    Put16(&out, m.dosTime);
    Put16(&out, m.dosDate);
    Put32(&out, m.crc);
    Put32(&out, m.packedSize);
    Put32(&out, m.size);
    Put16(&out, static_cast<uint16_t>(m.name.size()));
    Put16(&out, 0);  // extra field
    out.insert(out.end(), m.name.begin(), m.name.end());
    return out;
}

std::vector<uint8_t> CentralDirectory(const MemberHeader& m) {
    // The data is not in this buffer, so its end is computed: with a 5-byte name and 100 packed
    // bytes, 30 + 5 + 100 = 135.
    const auto centralOffset = static_cast<uint32_t>(kZipLocalHeaderSize + m.name.size() + m.packedSize);
    std::vector<uint8_t> out;
    out.reserve(kZipCentralHeaderSize + kZipEndRecordSize + m.name.size());
    Put32(&out, kCentralSignature);
    Put16(&out, kZipVersionDeflated);  // made by: MS-DOS, 2.0
    Put16(&out, VersionNeeded(m.method));
    Put16(&out, kCentralFlags);
    Put16(&out, m.method);
    Put16(&out, m.dosTime);
    Put16(&out, m.dosDate);
    Put32(&out, m.crc);
    Put32(&out, m.packedSize);
    Put32(&out, m.size);
    Put16(&out, static_cast<uint16_t>(m.name.size()));
    Put16(&out, 0);  // extra field
    Put16(&out, 0);  // comment
    Put16(&out, 0);  // disk
    Put16(&out, 0);  // internal attributes
    Put32(&out, kArchiveAttribute);
    Put32(&out, 0);  // local header offset
    out.insert(out.end(), m.name.begin(), m.name.end());
    // Taken before the end record is appended, because the size covers the central header and its
    // name only: 46 + 5 = 51 for a 5-byte name.
    const auto centralSize = static_cast<uint32_t>(out.size());

    Put32(&out, kEndSignature);
    // Both disk numbers are 0, since the archive is not split.
    Put16(&out, 0);
    Put16(&out, 0);
    // Entries on this disk, then entries in total.
    Put16(&out, 1);
    Put16(&out, 1);
    Put32(&out, centralSize);
    Put32(&out, centralOffset);
    Put16(&out, 0);  // comment
    return out;
}

}  // namespace sfx::pack
