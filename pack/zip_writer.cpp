/*
 * Builds a complete one-member ZIP archive in memory. MakeMemberArchive takes the CRC of the
 * original bytes, tries DeflateRaw and passes either the packed or the original bytes to
 * WrapMemberArchive. That function appends header, data, central header and end record to one
 * vector, so the offsets come from the vector's size.
 */
#include "pack/zip_writer.h"

#include <zlib.h>

#include "format/le32.h"

namespace sfx::pack {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kLocalFlags = 2;
constexpr uint16_t kCentralFlags = 0;
constexpr uint32_t kArchiveAttribute = 0x20;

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

}  // namespace

std::vector<uint8_t> DeflateRaw(const uint8_t* content, size_t size, int level) {
    z_stream z = {};
    // Negative window bits select raw deflate with a 32 KB window: a ZIP member carries its CRC in
    // the headers and must have no zlib header or trailer.
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. Sizing
    // for the worst case lets a single Z_FINISH call do the work.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<Bytef*>(content);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> WrapMemberArchive(const std::string& memberName, uint16_t method,
                                       const uint8_t* packed, size_t packedSize, uint32_t crc,
                                       uint32_t originalSize, uint16_t dosDate,
                                       uint16_t dosTime) {
    const uint16_t version = method == 8 ? 20 : 10;
    const auto nameLength = static_cast<uint16_t>(memberName.size());
    std::vector<uint8_t> out;
    // One allocation for everything; the name counts twice because both headers hold it. A 5-byte
    // name and 100 packed bytes give 98 + 10 + 100 = 208.
    out.reserve(30 + 46 + 22 + 2 * memberName.size() + packedSize);

    Put32(&out, kLocalSignature);
    Put16(&out, version);
    Put16(&out, kLocalFlags);
    Put16(&out, method);
    Put16(&out, dosTime);
    Put16(&out, dosDate);
    Put32(&out, crc);
    Put32(&out, static_cast<uint32_t>(packedSize));
    Put32(&out, originalSize);
    Put16(&out, nameLength);
    Put16(&out, 0);  // extra field
    out.insert(out.end(), memberName.begin(), memberName.end());
    out.insert(out.end(), packed, packed + packedSize);

    // Must be read between the data and the central header: 135 in the same example.
    const auto centralOffset = static_cast<uint32_t>(out.size());
    Put32(&out, kCentralSignature);
    Put16(&out, 20);  // made by: MS-DOS, 2.0
    Put16(&out, version);
    Put16(&out, kCentralFlags);
    Put16(&out, method);
    Put16(&out, dosTime);
    Put16(&out, dosDate);
    Put32(&out, crc);
    Put32(&out, static_cast<uint32_t>(packedSize));
    Put32(&out, originalSize);
    Put16(&out, nameLength);
    Put16(&out, 0);  // extra field
    Put16(&out, 0);  // comment
    Put16(&out, 0);  // disk
    Put16(&out, 0);  // internal attributes
    Put32(&out, kArchiveAttribute);
    Put32(&out, 0);  // local header offset
    out.insert(out.end(), memberName.begin(), memberName.end());
    // Leaves out the end record, which is not appended yet.
    const auto centralSize = static_cast<uint32_t>(out.size()) - centralOffset;

    Put32(&out, kEndSignature);
    Put16(&out, 0);
    Put16(&out, 0);
    Put16(&out, 1);
    Put16(&out, 1);
    Put32(&out, centralSize);
    Put32(&out, centralOffset);
    Put16(&out, 0);  // comment
    return out;
}

std::vector<uint8_t> MakeMemberArchive(const std::string& memberName, const uint8_t* content,
                                       size_t size, uint16_t dosDate, uint16_t dosTime,
                                       const ArchiveOptions& options) {
    // The CRC covers the uncompressed content whichever method is chosen, as ZIP requires.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), content, static_cast<uInt>(size)));
    // Empty content goes straight to method 0, as deflate would still emit bytes for it.
    if (!options.store && size > 0) {
        std::vector<uint8_t> packed = DeflateRaw(content, size, options.level);
        // Equal size counts as no gain: 100 bytes that pack to 100 are stored.
        if (packed.size() < size) {
            return WrapMemberArchive(memberName, 8, packed.data(), packed.size(), crc,
                                     static_cast<uint32_t>(size), dosDate, dosTime);
        }
    }
    return WrapMemberArchive(memberName, 0, content, size, crc, static_cast<uint32_t>(size),
                             dosDate, dosTime);
}

}  // namespace sfx::pack
