// A tiny ZIP writer for the reader's tests: builds archives in memory and
// tells where each record lies, so that a test can bend single fields.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "zip/zip_format.h"

namespace sfx::test {

inline uint32_t Crc32Of(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib header or trailer), as ZIP members carry it.
inline Bytes RawDeflate(const std::string& data, int level = 6) {
    z_stream z = {};
    // The negative window bits make the stream raw; a plain 15 would add the zlib header and
    // trailer.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer holds the worst case, so that a single deflate call with Z_FINISH can complete
    // the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written, as its size becomes the member's compressed
    // size.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the low byte first, as ZIP stores its numbers: 0x1234 becomes 34 12.
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// A signature as the four bytes it is stored as.
inline std::string SignatureBytes(uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    // The explicit length keeps zero bytes, at which a plain C string would end.
    return std::string(b, 4);
}

inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
// Overwrites in place, so the archive keeps its length and the offsets in a Layout stay right. An
// offset past the end throws from at() instead of writing outside the buffer.
inline void Set16(Bytes& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    Set16(b, at, static_cast<uint16_t>(v));
    Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or more
// would be shifted into the sign bit.
inline uint32_t Get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b.at(at)) | (static_cast<uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<uint32_t>(b.at(at + 2)) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// 2021-06-15 14:30:20, local time.
constexpr uint16_t kTestDosDate = static_cast<uint16_t>(((2021 - 1980) << 9) | (6 << 5) | 15);
// DOS time counts in steps of two seconds, so 20 seconds are stored as 10 and an odd second cannot
// be expressed. The whole value is 28672 + 960 + 10 = 29642, or 0x73CA.
constexpr uint16_t kTestDosTime = static_cast<uint16_t>((14 << 11) | (30 << 5) | (20 / 2));

// What BuildZip writes for one file. Method 8 deflates the data; any other number stores it
// unchanged but still goes into both headers, so a test can make a member with an unsupported
// method.
struct Member {
    std::string name;
    std::string data;
    uint16_t method = 8;
    // The payloads carry flags 0 in the central header and 2 in the local one.
    uint16_t centralFlags = 0;
    uint16_t localFlags = 2;
    uint16_t dosTime = kTestDosTime;
    uint16_t dosDate = kTestDosDate;
    // The DOS archive bit; it ends up in the low byte of the external attributes.
    uint8_t attributes = 0x20;
    std::string localExtra;    // extra field of the local header
    std::string centralExtra;  // extra field and comment of the central header
    std::string centralComment;
};

// Offsets of the records in a built archive, for tests that bend fields.
struct Layout {
    // The three lists run parallel to the members given to BuildZip, and their offsets count from
    // the start of the archive.
    std::vector<size_t> local;     // each member's local header
    std::vector<size_t> data;      // each member's data
    std::vector<size_t> central;   // each member's central header
    size_t directory = 0;          // first central header
    size_t end = 0;                // end record
};

// Short names for the field offsets of zip/zip_format.h.
constexpr size_t kCenFlags = kZipCenFlagsOfs, kCenMethod = kZipCenMethodOfs, kCenCrc = kZipCenCrcOfs,
                 kCenCompSize = kZipCenCompSizeOfs, kCenSize = kZipCenSizeOfs,
                 kCenNameLen = kZipCenNameLenOfs, kCenDisk = kZipCenDiskStartOfs,
                 kCenExternal = kZipCenExternalAttrOfs, kCenLocal = kZipCenLocalHeaderOfs,
                 kCenName = kZipCentralHeaderSize;
// Relative to a local header: Set16(zip, layout.local[0] + kLocMethod, 0) changes the first
// member's method there and leaves the central header as it was.
constexpr size_t kLocFlags = kZipLocFlagsOfs, kLocMethod = kZipLocMethodOfs, kLocTime = kZipLocTimeOfs,
                 kLocCrc = kZipLocCrcOfs, kLocCompSize = kZipLocCompSizeOfs, kLocSize = kZipLocSizeOfs,
                 kLocNameLen = kZipLocNameLenOfs, kLocExtraLen = kZipLocExtraLenOfs;
// Relative to the end record, so these are added to Layout::end.
constexpr size_t kEndDisk = kZipEndDiskOfs, kEndDirDisk = kZipEndDirDiskOfs,
                 kEndEntriesDisk = kZipEndEntriesOnDiskOfs, kEndEntries = kZipEndEntriesOfs,
                 kEndDirSize = kZipEndDirSizeOfs, kEndDirOffset = kZipEndDirOfsOfs,
                 kEndCommentLen = kZipEndCommentLenOfs;

// Writes the local headers with their data, then the central directory, then the end record. One
// stored member with a 5-byte name and 3 data bytes, without extras or comments, takes 30 + 5 + 3
// = 38 bytes, so the directory starts at 38; its header takes 46 + 5 = 51, so the end record
// starts at 89 and the archive is 111 bytes long.
inline Bytes BuildZip(const std::vector<Member>& members, Layout* layout = nullptr,
                      const std::string& archiveComment = "") {
    Bytes out;
    Layout l;
    std::vector<Bytes> payloads;
    for (const Member& m : members) {
        const Bytes payload = m.method == 8 ? RawDeflate(m.data) : ToBytes(m.data);
        // Kept for the second pass, whose central headers repeat the compressed size.
        payloads.push_back(payload);
        l.local.push_back(out.size());
        Put32(out, kZipLocalHeaderSig);
        Put16(out, 20);
        Put16(out, m.localFlags);
        Put16(out, m.method);
        Put16(out, m.dosTime);
        Put16(out, m.dosDate);
        // The checksum covers the uncompressed data, whatever the method; the compressed size
        // comes next, then the plain one.
        Put32(out, Crc32Of(m.data));
        Put32(out, static_cast<uint32_t>(payload.size()));
        Put32(out, static_cast<uint32_t>(m.data.size()));
        Put16(out, static_cast<uint16_t>(m.name.size()));
        Put16(out, static_cast<uint16_t>(m.localExtra.size()));
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), m.localExtra.begin(), m.localExtra.end());
        // Taken after the name and the extra field, whose lengths vary.
        l.data.push_back(out.size());
        out.insert(out.end(), payload.begin(), payload.end());
    }
    l.directory = out.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        l.central.push_back(out.size());
        Put32(out, kZipCentralHeaderSig);
        Put16(out, 20);  // made by: MS-DOS
        Put16(out, 20);
        Put16(out, m.centralFlags);
        Put16(out, m.method);
        Put16(out, m.dosTime);
        Put16(out, m.dosDate);
        Put32(out, Crc32Of(m.data));
        Put32(out, static_cast<uint32_t>(payloads[i].size()));
        Put32(out, static_cast<uint32_t>(m.data.size()));
        Put16(out, static_cast<uint16_t>(m.name.size()));
        Put16(out, static_cast<uint16_t>(m.centralExtra.size()));
        Put16(out, static_cast<uint16_t>(m.centralComment.size()));
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        Put32(out, m.attributes);
        // Leads a reader from the directory entry back to the member's local header.
        Put32(out, static_cast<uint32_t>(l.local[i]));
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.insert(out.end(), m.centralExtra.begin(), m.centralExtra.end());
        out.insert(out.end(), m.centralComment.begin(), m.centralComment.end());
    }
    // Noted before the signature is written, so that the directory size below leaves the end
    // record out.
    l.end = out.size();
    Put32(out, kZipEndRecordSig);
    Put16(out, 0);
    Put16(out, 0);
    // The entry count goes in twice, for this disk and for the whole archive; the two agree as
    // there is only one disk.
    Put16(out, static_cast<uint16_t>(members.size()));
    Put16(out, static_cast<uint16_t>(members.size()));
    Put32(out, static_cast<uint32_t>(l.end - l.directory));
    Put32(out, static_cast<uint32_t>(l.directory));
    Put16(out, static_cast<uint16_t>(archiveComment.size()));
    out.insert(out.end(), archiveComment.begin(), archiveComment.end());
    if (layout != nullptr) *layout = l;
    return out;
}

// A one-member archive as the packer writes it.
inline Bytes OneMember(const std::string& name, const std::string& data, uint16_t method = 8,
                       Layout* layout = nullptr) {
    // Flags, time, date and attributes keep their defaults, and the extra fields and comment stay
    // empty.
    Member m;
    m.name = name;
    m.data = data;
    m.method = method;
    return BuildZip({m}, layout);
}

}  // namespace sfx::test
