// The solid payload: the second layout of the installer's payload, marked by
// FormatVersion 7 in the configuration block (today's stub reads 6 only and
// refuses 7 as a bad block, before it creates or writes anything). The stub
// image and the configuration block are as in format/installer_format.h;
// only what follows PayloadOffset differs.
//
//   +----------------------------------------------+  PayloadOffset
//   | head, 56 bytes                               |
//   |    0 Magic        "SFXS"                     |
//   |    4 TableCrc     CRC-32 of head bytes 8..55 |
//   |                   followed by the table      |
//   |    8 EntryCount   = RecordCount, 1 or more   |
//   |   12 NamesSize    bytes of the name area     |
//   |   16 stream 0 (PE files), 20 bytes:          |
//   |        Filter     uint8: 0 none, 1 x86       |
//   |        DictByte   uint8: LZMA2 dictionary,   |
//   |                   0 to 24 (4 KiB to 16 MiB)  |
//   |        Reserved   uint16, 0                  |
//   |        PackedSize   uint64                   |
//   |        UnpackedSize uint64                   |
//   |   36 stream 1 (all other files), the same    |
//   +----------------------------------------------+
//   | table: EntryCount entries of 28 bytes        |
//   |    0 Size         uint64, bytes of the file  |
//   |    8 Crc32        CRC-32 of the file's bytes |
//   |   12 DosDateTime  date low, time high        |
//   |   16 Original     0xFFFFFFFF: the bytes come |
//   |                   from the entry's stream;   |
//   |                   else an earlier entry's    |
//   |                   index: the same bytes      |
//   |   20 NameOffset   where the name starts in   |
//   |                   the name area              |
//   |   24 NameLength   uint16, 1 to 260           |
//   |   26 Stream       uint8, 0 or 1              |
//   |   27 Attributes   MS-DOS attribute byte      |
//   | name area: NamesSize bytes, the names in     |
//   |   entry order, each scrambled on its own     |  scramble.h
//   +----------------------------------------------+
//   | stream 0: PackedSize bytes of raw LZMA2      |
//   |   (after the x86 branch-call filter when     |
//   |   Filter is 1), no container                 |
//   +----------------------------------------------+
//   | stream 1: PackedSize bytes, likewise         |
//   +----------------------------------------------+  end of the payload
//   | bytes behind: ignored                        |
//   +----------------------------------------------+  ExpectedFileSize
//
// Numbers are little-endian. Entries are in the order in which files are
// written. An entry whose Original is 0xFFFFFFFF (a content entry) owns the
// next Size bytes of its stream's output: the content entries of stream 0
// come first, in stream order, then those of stream 1, and each stream's
// UnpackedSize is the sum of its content entries' sizes. Any other entry (a
// duplicate) names an earlier content entry with the same Size, Crc32 and
// Stream; it has no bytes in any stream and is written from its original.
// A stream ends exactly at PackedSize with its UnpackedSize of output, its
// last byte the LZMA2 end mark; an empty stream has no bytes at all. Chunks
// that reset the dictionary may come anywhere in a stream, not only first
// (the packer codes a large stream in pieces), and for the x86 filter the
// stream is one filtered whole all the same. A damaged table fails
// TableCrc; damaged stream bytes fail the decoder or a file's Crc32,
// checked before the next file is started.
//
// Progress: TotalChunks in the block is the sum over all entries of
// SolidChunkCount(Size) (8,192 bytes of file written per step, an empty file
// one step). Names follow the rules of today's records (the path prefix,
// record_paths.h; safe names, safe_name.h), so the clean-up removes what the
// same table names, the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/payload_record.h"

namespace sfx {

constexpr int32_t kSolidFormatVersion = 7;
constexpr size_t kSolidHeadSize = 56;
constexpr size_t kSolidCrcFrom = 8;  // the head's bytes from here on are under TableCrc
constexpr size_t kSolidEntrySize = 28;
constexpr int kSolidStreamCount = 2;
constexpr int kSolidPeStream = 0;
constexpr int kSolidOtherStream = 1;
constexpr uint8_t kSolidFilterNone = 0;
constexpr uint8_t kSolidFilterX86 = 1;
// 16 MiB: the decoder's window is the stub's largest allocation.
constexpr uint8_t kSolidMaxDictByte = 24;
// Head and table are held whole in memory by the stub.
constexpr uint32_t kSolidMaxTableSize = 8u << 20;
constexpr uint32_t kSolidNoOriginal = 0xFFFFFFFFu;
// Attribute bits an entry may carry: read-only, hidden, system, archive.
constexpr uint8_t kSolidAttributeMask = 0x27;
constexpr uint32_t kSolidChunkSize = 8192;
// No size in the format goes beyond this (sums of them cannot overflow).
constexpr uint64_t kSolidMaxSize = 1ull << 48;

// The dictionary size that an LZMA2 dictionary byte of 0 to 40 stands for.
uint32_t Lzma2DictionarySize(uint8_t dictByte);
// The smallest dictionary byte whose size holds size bytes, at most
// kSolidMaxDictByte.
uint8_t Lzma2DictionaryByteFor(uint64_t size);

inline uint64_t SolidChunkCount(uint64_t size) {
    return size == 0 ? 1 : (size + kSolidChunkSize - 1) / kSolidChunkSize;
}

struct SolidStream {
    uint8_t Filter;
    uint8_t DictByte;
    uint64_t PackedSize;
    uint64_t UnpackedSize;
};

struct SolidHead {
    uint32_t TableCrc;
    uint32_t EntryCount;
    uint32_t NamesSize;
    SolidStream Streams[kSolidStreamCount];
};

struct SolidEntry {
    uint64_t Size;
    uint32_t Crc32;
    uint32_t DosDateTime;
    uint32_t Original;  // kSolidNoOriginal or an earlier entry's index
    uint32_t NameOffset;
    int32_t NameLength;
    uint8_t Stream;
    uint8_t Attributes;
    char Name[kMaxRecordNameLength + 1];  // descrambled, zero-terminated
};

enum class SolidStatus {
    Ok,
    BadMagic,     // not a solid payload
    BadCounts,    // EntryCount not RecordCount, or a table size out of range
    BadStream,    // unknown filter, dictionary too large, sizes that do not agree
    PastEnd,      // the payload reaches past ExpectedFileSize
    BadCrc,       // head or table damaged
    BadEntry,     // an entry out of its limits, or out of order
    BadTotals,    // the sums do not match the streams or TotalChunks
};

// Reads and checks the head (kSolidHeadSize bytes). recordCount is the
// block's RecordCount; payloadSize the bytes from PayloadOffset to
// ExpectedFileSize, which the head, table and streams must fit in.
SolidStatus DecodeSolidHead(const uint8_t* bytes, int32_t recordCount, uint64_t payloadSize,
                            SolidHead* out);

// Bytes of the table behind the head (entries and names), at most
// kSolidMaxTableSize once the head decoded.
uint32_t SolidTableSize(const SolidHead& head);
// Where a stream's bytes start, counted from PayloadOffset.
uint64_t SolidStreamOffset(const SolidHead& head, int stream);

// Checks the table (SolidTableSize(head) bytes) against the head: crc is the
// CRC-32 the caller computed over the head's bytes from kSolidCrcFrom on and
// the table, totalChunks the block's TotalChunks. Every entry is checked, so
// that after Ok ReadSolidEntry may be called for any index.
SolidStatus CheckSolidTable(const SolidHead& head, const uint8_t* table, uint32_t crc,
                            int32_t totalChunks);

// The entry at index of a checked table, name descrambled.
void ReadSolidEntry(const uint8_t* table, uint32_t entryCount, uint32_t index, SolidEntry* out);

// The writer's side: the head (kSolidHeadSize bytes, TableCrc as given) and
// one entry (kSolidEntrySize bytes; the name goes scrambled into the name
// area at NameOffset, which ScrambleSolidName writes).
void EncodeSolidHead(const SolidHead& head, uint8_t* out);
void EncodeSolidEntry(const SolidEntry& entry, uint8_t* out);
void ScrambleSolidName(const char* name, int32_t nameLength, uint8_t* out);

}  // namespace sfx
