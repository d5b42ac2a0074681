// The ZIP layout as this system writes and reads it: signatures, header
// sizes and the offsets of the fields inside each header, by name. Every
// number of the format is spelled out here and nowhere else; the reader, the
// packer's writer, the tests and the benchmarks all use these names.
//
//   local header   [30 bytes + name + extra]  member data
//   ...            (one local header and its data per member)
//   central header [46 bytes + name + extra + comment], one per member
//   end record     [22 bytes + comment]
//
// All numbers are little-endian. Only what this system needs is named: no
// ZIP64 fields beyond the locator's signature, no data descriptors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// Signatures: "PK" and two bytes that tell the header.
constexpr uint32_t kZipLocalHeaderSig = 0x04034b50;
constexpr uint32_t kZipCentralHeaderSig = 0x02014b50;
constexpr uint32_t kZipEndRecordSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;

constexpr size_t kZipLocalHeaderSize = 30;
constexpr size_t kZipCentralHeaderSize = 46;
constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZipMaxCommentLength = 0xFFFF;

// Local header.
constexpr size_t kZipLocSigOfs = 0;
constexpr size_t kZipLocVersionNeededOfs = 4;
constexpr size_t kZipLocFlagsOfs = 6;
constexpr size_t kZipLocMethodOfs = 8;
constexpr size_t kZipLocTimeOfs = 10;
constexpr size_t kZipLocDateOfs = 12;
constexpr size_t kZipLocCrcOfs = 14;
constexpr size_t kZipLocCompSizeOfs = 18;
constexpr size_t kZipLocSizeOfs = 22;
constexpr size_t kZipLocNameLenOfs = 26;
constexpr size_t kZipLocExtraLenOfs = 28;

// Central header.
constexpr size_t kZipCenSigOfs = 0;
constexpr size_t kZipCenVersionMadeByOfs = 4;
constexpr size_t kZipCenVersionNeededOfs = 6;
constexpr size_t kZipCenFlagsOfs = 8;
constexpr size_t kZipCenMethodOfs = 10;
constexpr size_t kZipCenTimeOfs = 12;
constexpr size_t kZipCenDateOfs = 14;
constexpr size_t kZipCenCrcOfs = 16;
constexpr size_t kZipCenCompSizeOfs = 20;
constexpr size_t kZipCenSizeOfs = 24;
constexpr size_t kZipCenNameLenOfs = 28;
constexpr size_t kZipCenExtraLenOfs = 30;
constexpr size_t kZipCenCommentLenOfs = 32;
constexpr size_t kZipCenDiskStartOfs = 34;
constexpr size_t kZipCenInternalAttrOfs = 36;
constexpr size_t kZipCenExternalAttrOfs = 38;
constexpr size_t kZipCenLocalHeaderOfs = 42;

// End of central directory record.
constexpr size_t kZipEndSigOfs = 0;
constexpr size_t kZipEndDiskOfs = 4;
constexpr size_t kZipEndDirDiskOfs = 6;
constexpr size_t kZipEndEntriesOnDiskOfs = 8;
constexpr size_t kZipEndEntriesOfs = 10;
constexpr size_t kZipEndDirSizeOfs = 12;
constexpr size_t kZipEndDirOfsOfs = 16;
constexpr size_t kZipEndCommentLenOfs = 20;

// General-purpose flags.
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagDeflateMax = 0x0002;  // deflate option bit 1: "maximum compression"
constexpr uint16_t kZipFlagStrongEncryption = 0x0040;

// Methods.
constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;

// "Version needed to extract": 1.0 for stored, 2.0 for deflated members.
constexpr uint16_t kZipVersionStored = 10;
constexpr uint16_t kZipVersionDeflated = 20;

// A field that holds its largest value means: look in the ZIP64 record.
constexpr uint16_t kZipMax16 = 0xFFFF;
constexpr uint32_t kZipMax32 = 0xFFFFFFFF;

// MS-DOS attribute byte (the low byte of the external attributes).
constexpr uint8_t kZipAttributeArchive = 0x20;

}  // namespace sfx
