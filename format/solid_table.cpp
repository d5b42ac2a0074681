/*
 * Reads, checks and writes the head and table of the solid payload. A reader decodes the head
 * first, since its counts give the table's size, then has CheckSolidTable go over the whole table,
 * and only then fetches entries with ReadSolidEntry, which repeats none of the checks. The
 * encoders write the same offsets and check nothing either. No state is kept between calls: the
 * head and the table bytes stay with the caller.
 */
#include "format/solid_table.h"

#include <cstring>

#include "format/le32.h"
#include "format/payload_record.h"
#include "format/scramble.h"

namespace sfx {

namespace {

constexpr uint32_t kMagic = 0x53584653u;  // "SFXS"
constexpr size_t kStreamFieldsSize = 20;
constexpr size_t kOffStreams = 16;

uint64_t ReadLE64(const uint8_t* p) {
    return static_cast<uint64_t>(ReadLE32u(p)) | (static_cast<uint64_t>(ReadLE32u(p + 4)) << 32);
}

void WriteLE64(uint8_t* p, uint64_t v) {
    WriteLE32(p, static_cast<uint32_t>(v));
    WriteLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The last test lets a stream be empty only on both sides at once.
bool StreamOk(const SolidStream& s, uint16_t reserved) {
    return s.Filter <= kSolidFilterX86 && s.DictByte <= kSolidMaxDictByte && reserved == 0 &&
           s.PackedSize <= kSolidMaxSize && s.UnpackedSize <= kSolidMaxSize &&
           (s.PackedSize == 0) == (s.UnpackedSize == 0);
}

}  // namespace

// An even byte gives a power of two, an odd one half as much again: 0 is 2 << 11 = 4096, 1 is 3 <<
// 11 = 6144, 24 is 2 << 23 = 16 MiB. At 40 the shift would push the value out of 32 bits, so the
// largest number is returned instead.
uint32_t Lzma2DictionarySize(uint8_t dictByte) {
    if (dictByte >= 40) return 0xFFFFFFFFu;
    return (2u | (dictByte & 1u)) << (dictByte / 2 + 11);
}

// Counts up from 0, so the first fit is the smallest: 5000 bytes give 1 (6144). A size above 16
// MiB ends at 24, although that dictionary is smaller.
uint8_t Lzma2DictionaryByteFor(uint64_t size) {
    uint8_t b = 0;
    while (b < kSolidMaxDictByte && Lzma2DictionarySize(b) < size) ++b;
    return b;
}

SolidStatus DecodeSolidHead(const uint8_t* bytes, int32_t recordCount, uint64_t payloadSize,
                            SolidHead* out) {
    if (ReadLE32u(bytes) != kMagic) return SolidStatus::BadMagic;
    out->TableCrc = ReadLE32u(bytes + 4);
    out->EntryCount = ReadLE32u(bytes + 8);
    out->NamesSize = ReadLE32u(bytes + 12);
    const uint64_t entries = out->EntryCount;
    // Names of 1 to 260 bytes bound NamesSize by the entry count: 3 entries allow 3 to 780. The
    // products are 64-bit, so a huge EntryCount cannot wrap below the table limit; the 32-bit sum
    // in SolidTableSize relies on this test having passed.
    if (recordCount < 1 || entries != static_cast<uint64_t>(recordCount) ||
        out->NamesSize < entries ||
        out->NamesSize > entries * static_cast<uint64_t>(kMaxRecordNameLength) ||
        entries * kSolidEntrySize + out->NamesSize > kSolidMaxTableSize) {
        return SolidStatus::BadCounts;
    }
    uint64_t end = kSolidHeadSize + SolidTableSize(*out);
    for (int i = 0; i < kSolidStreamCount; ++i) {
        const uint8_t* p = bytes + kOffStreams + i * kStreamFieldsSize;
        SolidStream& s = out->Streams[i];
        s.Filter = p[0];
        s.DictByte = p[1];
        s.PackedSize = ReadLE64(p + 4);
        s.UnpackedSize = ReadLE64(p + 12);
        // Checked before PackedSize joins end, which thus grows by at most 2^48 a stream and
        // cannot wrap.
        if (!StreamOk(s, ReadLE16(p + 2))) return SolidStatus::BadStream;
        end += s.PackedSize;
    }
    if (end > payloadSize) return SolidStatus::PastEnd;
    return SolidStatus::Ok;
}

uint32_t SolidTableSize(const SolidHead& head) {
    return head.EntryCount * static_cast<uint32_t>(kSolidEntrySize) + head.NamesSize;
}

// With one entry and a 5-byte name, stream 0 starts at 56 + 28 + 5 = 89, and stream 1 PackedSize
// bytes of stream 0 later.
uint64_t SolidStreamOffset(const SolidHead& head, int stream) {
    uint64_t at = kSolidHeadSize + SolidTableSize(head);
    for (int i = 0; i < stream; ++i) at += head.Streams[i].PackedSize;
    return at;
}

namespace {

// The fixed fields of an entry; the name is left alone.
void ReadEntryFields(const uint8_t* p, SolidEntry* out) {
    out->Size = ReadLE64(p);
    out->Crc32 = ReadLE32u(p + 8);
    out->DosDateTime = ReadLE32u(p + 12);
    out->Original = ReadLE32u(p + 16);
    out->NameOffset = ReadLE32u(p + 20);
    out->NameLength = ReadLE16(p + 24);
    out->Stream = p[26];
    out->Attributes = p[27];
}

}  // namespace

// One pass keeps a running name position, the content bytes of each stream and the progress steps,
// and compares them with the head and totalChunks at the end.
SolidStatus CheckSolidTable(const SolidHead& head, const uint8_t* table, uint32_t crc,
                            int32_t totalChunks) {
    if (crc != head.TableCrc) return SolidStatus::BadCrc;
    const uint8_t* names = table + static_cast<size_t>(head.EntryCount) * kSolidEntrySize;
    uint64_t nameAt = 0;
    uint64_t sums[kSolidStreamCount] = {0, 0};
    uint64_t chunks = 0;
    bool otherStreamBegun = false;
    for (uint32_t i = 0; i < head.EntryCount; ++i) {
        SolidEntry e;
        ReadEntryFields(table + static_cast<size_t>(i) * kSolidEntrySize, &e);
        // Names must lie back to back: each NameOffset equals the sum of the lengths before it.
        // Stream is tested here because it indexes sums further down.
        if (e.NameLength < 1 || e.NameLength > kMaxRecordNameLength || e.NameOffset != nameAt ||
            nameAt + static_cast<uint64_t>(e.NameLength) > head.NamesSize ||
            e.Stream >= kSolidStreamCount || (e.Attributes & ~kSolidAttributeMask) != 0 ||
            e.Size > kSolidMaxSize) {
            return SolidStatus::BadEntry;
        }
        std::memcpy(e.Name, names + nameAt, static_cast<size_t>(e.NameLength));
        Descramble(reinterpret_cast<uint8_t*>(e.Name), e.NameLength);
        // A zero inside the name would end it early as a C string, at odds with NameLength.
        if (std::memchr(e.Name, 0, static_cast<size_t>(e.NameLength)) != nullptr) {
            return SolidStatus::BadEntry;
        }
        nameAt += static_cast<uint64_t>(e.NameLength);
        if (e.Original != kSolidNoOriginal) {
            // An earlier entry has already passed this loop, so its fields need no second check;
            // the test also stops an entry from naming itself.
            if (e.Original >= i) return SolidStatus::BadEntry;
            SolidEntry o;
            ReadEntryFields(table + static_cast<size_t>(e.Original) * kSolidEntrySize, &o);
            // The original must be a content entry itself, so a duplicate is one step from its
            // bytes and chains cannot form.
            if (o.Original != kSolidNoOriginal || o.Size != e.Size || o.Crc32 != e.Crc32 ||
                o.Stream != e.Stream) {
                return SolidStatus::BadEntry;
            }
        } else {
            // From the first content entry of stream 1 on, one of stream 0 is out of order.
            // Duplicates do not touch the flag and may stand anywhere behind their original.
            if (e.Stream == kSolidOtherStream) otherStreamBegun = true;
            if (e.Stream == kSolidPeStream && otherStreamBegun) return SolidStatus::BadEntry;
            sums[e.Stream] += e.Size;
        }
        // Duplicates count too, as their files are also written: sizes 0, 8192 and 8193 add 1, 1
        // and 2.
        chunks += SolidChunkCount(e.Size);
    }
    // A negative totalChunks becomes a huge unsigned number and cannot match, since chunks is held
    // to the int32_t range first.
    if (nameAt != head.NamesSize || chunks > 0x7FFFFFFFu ||
        chunks != static_cast<uint64_t>(totalChunks)) {
        return SolidStatus::BadTotals;
    }
    for (int s = 0; s < kSolidStreamCount; ++s) {
        if (sums[s] != head.Streams[s].UnpackedSize) return SolidStatus::BadTotals;
    }
    return SolidStatus::Ok;
}

void ReadSolidEntry(const uint8_t* table, uint32_t entryCount, uint32_t index, SolidEntry* out) {
    ReadEntryFields(table + static_cast<size_t>(index) * kSolidEntrySize, out);
    const uint8_t* names = table + static_cast<size_t>(entryCount) * kSolidEntrySize;
    std::memcpy(out->Name, names + out->NameOffset, static_cast<size_t>(out->NameLength));
    Descramble(reinterpret_cast<uint8_t*>(out->Name), out->NameLength);
    out->Name[out->NameLength] = '\0';
}

void EncodeSolidHead(const SolidHead& head, uint8_t* out) {
    // Also sets each stream's two reserved bytes, which nothing below writes and which the decoder
    // requires to be 0.
    std::memset(out, 0, kSolidHeadSize);
    WriteLE32(out, kMagic);
    // The checksum covers encoded bytes from offset 8 on, so this field lies outside its own range
    // and can be filled in once the rest is known.
    WriteLE32(out + 4, head.TableCrc);
    WriteLE32(out + 8, head.EntryCount);
    WriteLE32(out + 12, head.NamesSize);
    for (int i = 0; i < kSolidStreamCount; ++i) {
        uint8_t* p = out + kOffStreams + i * kStreamFieldsSize;
        const SolidStream& s = head.Streams[i];
        p[0] = s.Filter;
        p[1] = s.DictByte;
        WriteLE64(p + 4, s.PackedSize);
        WriteLE64(p + 12, s.UnpackedSize);
    }
}

void EncodeSolidEntry(const SolidEntry& entry, uint8_t* out) {
    WriteLE64(out, entry.Size);
    WriteLE32(out + 8, entry.Crc32);
    WriteLE32(out + 12, entry.DosDateTime);
    WriteLE32(out + 16, entry.Original);
    WriteLE32(out + 20, entry.NameOffset);
    WriteLE16(out + 24, static_cast<uint16_t>(entry.NameLength));
    out[26] = entry.Stream;
    out[27] = entry.Attributes;
}

// Call it once for each name: the scrambling index restarts at 0, and the reader descrambles every
// name on its own.
void ScrambleSolidName(const char* name, int32_t nameLength, uint8_t* out) {
    std::memcpy(out, name, static_cast<size_t>(nameLength));
    Scramble(out, nameLength);
}

}  // namespace sfx
