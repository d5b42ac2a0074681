/*
 * Builds the head and table of a payload in memory, breaks one thing at a time, and checks which
 * status comes back. Build turns a list of items into bytes with a matching CRC, and Check runs a
 * reader's two steps on them: DecodeSolidHead first, then CheckSolidTable with the head it filled
 * in. A case can change the items before Build, which keeps the CRC good, or the bytes after it,
 * where Refresh must renew the CRC if a later rule is to be reached.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/le32.h"
#include "format/solid_table.h"
#include "zip/crc32.h"

namespace sfx {
namespace {

// The defaults describe an item with content of its own, so a case spells out just the fields it
// cares about; a fifth value makes the item a duplicate.
struct Item {
    std::string name;
    uint64_t size;
    uint32_t crc;
    uint8_t stream;
    // Index of the earlier item with the same bytes, or kSolidNoOriginal for an item that brings
    // its own content.
    uint32_t original = kSolidNoOriginal;
    uint8_t attributes = 0x20;
    uint32_t when = 0x709B22A8;
};

// A payload's head and table as the packer lays them out, with streams of
// the given packed sizes (their bytes are not part of what is built).
struct Built {
    std::vector<uint8_t> bytes;  // head, then table
    // Sum of SolidChunkCount over the items, handed to CheckSolidTable as the total it must arrive
    // at.
    int32_t chunks = 0;
};

// Entry i lies at i * kSolidEntrySize, and its name starts where the previous one ended. Nothing
// is validated here, so a test can build a table that breaks a rule and still carries a good CRC.
Built Build(const std::vector<Item>& items, uint64_t packed0 = 10, uint64_t packed1 = 20) {
    SolidHead head = {};
    head.EntryCount = static_cast<uint32_t>(items.size());
    std::vector<uint8_t> entries(items.size() * kSolidEntrySize);
    std::vector<uint8_t> names;
    uint64_t sums[2] = {0, 0};
    Built b;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        SolidEntry e = {};
        e.Size = it.size;
        e.Crc32 = it.crc;
        e.DosDateTime = it.when;
        e.Original = it.original;
        // Taken before the name area grows, so it is the start of this name. The first two sample
        // names have 13 bytes each, which gives the offsets 0, 13 and 26.
        e.NameOffset = static_cast<uint32_t>(names.size());
        e.NameLength = static_cast<int32_t>(it.name.size());
        e.Stream = it.stream;
        e.Attributes = it.attributes;
        EncodeSolidEntry(e, entries.data() + i * kSolidEntrySize);
        // The resize comes before the address is taken, because growing a vector may move its
        // bytes.
        names.resize(names.size() + it.name.size());
        if (!it.name.empty()) {
            ScrambleSolidName(it.name.data(), e.NameLength, names.data() + e.NameOffset);
        }
        // A duplicate adds nothing to its stream, which holds the content once. The test of the
        // stream number keeps the case with stream 2 from writing past the end of sums.
        if (it.original == kSolidNoOriginal && it.stream < 2) sums[it.stream] += it.size;
        // Duplicates count here, unlike in the sums: a file has its own chunks even when its bytes
        // are shared.
        b.chunks += static_cast<int32_t>(SolidChunkCount(it.size));
    }
    head.NamesSize = static_cast<uint32_t>(names.size());
    // A stream without output gets a packed size of 0 too, since DecodeSolidHead refuses one
    // without the other.
    head.Streams[0] = {kSolidFilterX86, 24, sums[0] ? packed0 : 0, sums[0]};
    head.Streams[1] = {kSolidFilterNone, 20, sums[1] ? packed1 : 0, sums[1]};
    b.bytes.resize(kSolidHeadSize);
    b.bytes.insert(b.bytes.end(), entries.begin(), entries.end());
    b.bytes.insert(b.bytes.end(), names.begin(), names.end());
    // The head must be in place before the CRC is taken, because the CRC covers its later fields,
    // the streams among them.
    EncodeSolidHead(head, b.bytes.data());
    const uint32_t crc = Crc32Update(0, b.bytes.data() + kSolidCrcFrom, b.bytes.size() - kSolidCrcFrom);
    WriteLE32(b.bytes.data() + 4, crc);
    return b;
}

// The head and the table checked as a reader does, the CRC over the bytes.
SolidStatus Check(const std::vector<uint8_t>& bytes, int32_t chunks, SolidHead* head,
                  int32_t records = -1, uint64_t payloadSize = 1u << 20) {
    // A negative count means the caller is not testing it, so the head's own EntryCount, at offset
    // 8, is passed and agrees with itself.
    if (records < 0) records = static_cast<int32_t>(ReadLE32u(bytes.data() + 8));
    SolidStatus s = DecodeSolidHead(bytes.data(), records, payloadSize, head);
    if (s != SolidStatus::Ok) return s;
    EXPECT_EQ(kSolidHeadSize + SolidTableSize(*head), bytes.size());
    const uint32_t crc = Crc32Update(0, bytes.data() + kSolidCrcFrom, bytes.size() - kSolidCrcFrom);
    return CheckSolidTable(*head, bytes.data() + kSolidHeadSize, crc, chunks);
}

// Makes the stored CRC match changed bytes, so that CheckSolidTable gets past BadCrc to the rule
// under test.
void Refresh(std::vector<uint8_t>* bytes) {
    WriteLE32(bytes->data() + 4,
              Crc32Update(0, bytes->data() + kSolidCrcFrom, bytes->size() - kSolidCrcFrom));
}

// Tests address these items by index, so their order matters. Content of stream 0 stands before
// content of stream 1, as the table requires, and the duplicates come after the items they point
// to.
const std::vector<Item>& Sample() {
    static const std::vector<Item> items = {
        {"APP\\BIN\\A.EXE", 70000, 0x11111111, 0},
        {"APP\\BIN\\B.DLL", 5, 0x22222222, 0, kSolidNoOriginal, 0x21},
        {"APP\\DOC\\README.TXT", 9000, 0x33333333, 1, kSolidNoOriginal, 0x27, 0x12345678},
        {"APP\\EMPTY.TXT", 0, 0, 1},
        {"APP\\BIN2\\A.EXE", 70000, 0x11111111, 0, 0},      // same bytes as the first
        {"APP\\DOC2\\README.TXT", 9000, 0x33333333, 1, 2},  // and as the third
    };
    return items;
}

TEST(SolidTable, RoundTrip) {
    const Built b = Build(Sample(), 1234, 567);
    SolidHead head;
    ASSERT_EQ(Check(b.bytes, b.chunks, &head), SolidStatus::Ok);
    // In item order: 70000 bytes make 9 chunks, 5 bytes make 1, 9000 bytes make 2 and the empty
    // file still counts 1; the two duplicates repeat 9 and 2.
    EXPECT_EQ(b.chunks, 9 + 1 + 2 + 1 + 9 + 2);
    // 70000 + 5, with the duplicate of 70000 bytes not counted again.
    EXPECT_EQ(head.Streams[0].UnpackedSize, 70005u);
    EXPECT_EQ(head.Streams[0].PackedSize, 1234u);
    EXPECT_EQ(head.Streams[0].Filter, kSolidFilterX86);
    EXPECT_EQ(head.Streams[1].UnpackedSize, 9000u);
    EXPECT_EQ(head.Streams[1].DictByte, 20);
    EXPECT_EQ(SolidStreamOffset(head, 0), b.bytes.size());
    // Stream 1 follows stream 0 directly, after its 1234 packed bytes.
    EXPECT_EQ(SolidStreamOffset(head, 1), b.bytes.size() + 1234);
    const std::vector<Item>& items = Sample();
    for (uint32_t i = 0; i < items.size(); ++i) {
        SolidEntry e;
        ReadSolidEntry(b.bytes.data() + kSolidHeadSize, head.EntryCount, i, &e);
        EXPECT_STREQ(e.Name, items[i].name.c_str());
        EXPECT_EQ(e.Size, items[i].size);
        EXPECT_EQ(e.Crc32, items[i].crc);
        EXPECT_EQ(e.Stream, items[i].stream);
        EXPECT_EQ(e.Original, items[i].original);
        EXPECT_EQ(e.Attributes, items[i].attributes);
        EXPECT_EQ(e.DosDateTime, items[i].when);
    }
    // Names are stored scrambled.
    const std::string area(b.bytes.end() - static_cast<long>(head.NamesSize), b.bytes.end());
    // Two sample names hold this word, so names stored plainly would show it.
    EXPECT_EQ(area.find("README"), std::string::npos);
}

TEST(SolidTable, HeadRefusals) {
    const Built b = Build(Sample());
    // A stream's fields take 20 bytes: the filter at 0, the dictionary byte at 1, a reserved byte
    // at 3, the packed size at 4 and the output size at 12.
    const size_t s0 = 16, s1 = 36;  // the streams' fields in the head
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        SolidStatus status;
    };
    // The name bounds follow from the six entries: 5 bytes are fewer than one each, and 6 * 260 +
    // 1 = 1561 is one more than they may take. The last case sets byte 6 of a little-endian packed
    // size, which adds 2^48.
    const Case cases[] = {
        {"magic", [](auto& v) { v[0] ^= 1; }, SolidStatus::BadMagic},
        {"no entries", [](auto& v) { WriteLE32(v.data() + 8, 0); }, SolidStatus::BadCounts},
        {"names shorter than one byte each", [](auto& v) { WriteLE32(v.data() + 12, 5); },
         SolidStatus::BadCounts},
        {"names longer than 260 bytes each", [](auto& v) { WriteLE32(v.data() + 12, 6 * 260 + 1); },
         SolidStatus::BadCounts},
        {"table over its limit",
         [](auto& v) {
             // The entries alone about fill the limit, and one name byte for each carries the sum
             // past it. Both per-name bounds still hold, so the limit is what refuses the head.
             WriteLE32(v.data() + 8, kSolidMaxTableSize / kSolidEntrySize);
             WriteLE32(v.data() + 12, kSolidMaxTableSize / kSolidEntrySize);
         },
         SolidStatus::BadCounts},
        {"unknown filter", [&](auto& v) { v[s0] = 2; }, SolidStatus::BadStream},
        {"dictionary over 16 MiB", [&](auto& v) { v[s1 + 1] = 25; }, SolidStatus::BadStream},
        {"reserved field", [&](auto& v) { v[s0 + 3] = 1; }, SolidStatus::BadStream},
        {"packed bytes without output", [&](auto& v) { WriteLE32(v.data() + s1 + 12, 0); },
         SolidStatus::BadStream},
        {"output without packed bytes", [&](auto& v) { WriteLE32(v.data() + s0 + 4, 0); },
         SolidStatus::BadStream},
        {"size beyond 2^48", [&](auto& v) { v[s1 + 4 + 6] = 1; }, SolidStatus::BadStream},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> v = b.bytes;
        c.change(v);
        SolidHead head;
        // The record count is read from the changed head, so a case with a new EntryCount is
        // refused for its own reason and not for a mismatch. The stale CRC does not matter before
        // CheckSolidTable.
        EXPECT_EQ(DecodeSolidHead(v.data(), static_cast<int32_t>(ReadLE32u(v.data() + 8)), 1u << 20,
                                  &head),
                  c.status)
            << c.what;
    }
    SolidHead head;
    EXPECT_EQ(Check(b.bytes, b.chunks, &head, 5), SolidStatus::BadCounts) << "not RecordCount";
    // The payload must hold the head, the table and both streams, no more.
    const uint64_t whole = b.bytes.size() + 10 + 20;
    EXPECT_EQ(Check(b.bytes, b.chunks, &head, -1, whole), SolidStatus::Ok);
    // One byte fewer cuts off the end of stream 1.
    EXPECT_EQ(Check(b.bytes, b.chunks, &head, -1, whole - 1), SolidStatus::PastEnd);
}

TEST(SolidTable, TableRefusals) {
    // Each case changes the items (the table is rebuilt with a good CRC), so
    // that the check reaches the rule it breaks.
    struct Case {
        const char* what;
        std::function<void(std::vector<Item>&)> change;
        SolidStatus status;
    };
    // Each change leaves the other rules intact where it can. The item "X" copies the size, CRC
    // and stream of item 4, so its one fault is that item 4 is itself a duplicate. "LATE.EXE"
    // brings new content for stream 0 after stream 1 has begun.
    const Case cases[] = {
        {"name of 261 bytes", [](auto& v) { v[1].name = std::string(261, 'N'); }, SolidStatus::BadEntry},
        {"empty name", [](auto& v) { v[3].name.clear(); }, SolidStatus::BadEntry},
        {"zero byte in a name", [](auto& v) { v[2].name[3] = '\0'; }, SolidStatus::BadEntry},
        {"third stream", [](auto& v) { v[3].stream = 2; }, SolidStatus::BadEntry},
        {"directory attribute", [](auto& v) { v[0].attributes = 0x30; }, SolidStatus::BadEntry},
        {"original later", [](auto& v) { v[4].original = 5; }, SolidStatus::BadEntry},
        {"original itself", [](auto& v) { v[4].original = 4; }, SolidStatus::BadEntry},
        {"original a duplicate",
         [](auto& v) { v.push_back({"X", 70000, 0x11111111, 0, 4}); }, SolidStatus::BadEntry},
        {"duplicate of another size", [](auto& v) { v[5].size = 9001; }, SolidStatus::BadEntry},
        {"duplicate with another CRC", [](auto& v) { v[5].crc ^= 1; }, SolidStatus::BadEntry},
        {"duplicate in another stream", [](auto& v) { v[5].stream = 0; }, SolidStatus::BadEntry},
        {"PE content after other content",
         [](auto& v) { v.push_back({"LATE.EXE", 1, 1, 0}); }, SolidStatus::BadEntry},
    };
    for (const Case& c : cases) {
        std::vector<Item> items = Sample();
        c.change(items);
        const Built b = Build(items);
        SolidHead head;
        EXPECT_EQ(Check(b.bytes, b.chunks, &head), c.status) << c.what;
    }
}

TEST(SolidTable, DamageAndTotals) {
    const Built b = Build(Sample());
    const size_t entries = kSolidHeadSize;
    // Offset of the first scrambled name byte, right behind the six entries.
    const size_t names = kSolidHeadSize + Sample().size() * kSolidEntrySize;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        // False leaves the old CRC in place and expects BadCrc; true renews it to reach the rules
        // behind the CRC.
        bool refreshCrc;
        SolidStatus status;
    };
    // The dictionary byte goes from 20 to 21, still a valid value, so the CRC has to catch it. The
    // name offset goes from 13 to 14 and leaves a gap after the first name. The content size goes
    // from 5 to 6, which keeps the chunk count but no longer adds up to the stream's 70005.
    const Case cases[] = {
        {"a name byte", [&](auto& v) { v[names + 3] ^= 0x40; }, false, SolidStatus::BadCrc},
        {"a time", [&](auto& v) { v[entries + 12] ^= 1; }, false, SolidStatus::BadCrc},
        {"a dictionary byte", [](auto& v) { v[37] ^= 1; }, false, SolidStatus::BadCrc},
        {"a name offset", [&](auto& v) { v[entries + kSolidEntrySize + 20] += 1; }, true,
         SolidStatus::BadEntry},
        {"a stream's output size", [](auto& v) { v[16 + 12] += 1; }, true, SolidStatus::BadTotals},
        {"a content size", [&](auto& v) { v[entries + kSolidEntrySize] += 1; }, true,
         SolidStatus::BadTotals},
        {"names past the last entry",
         [&](auto& v) {
             // NamesSize and the bytes grow together, so the length still agrees and the one thing
             // wrong is a name byte that belongs to no entry.
             WriteLE32(v.data() + 12, ReadLE32u(v.data() + 12) + 1);
             v.push_back('Z');
         },
         true, SolidStatus::BadTotals},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> v = b.bytes;
        c.change(v);
        if (c.refreshCrc) Refresh(&v);
        SolidHead head;
        EXPECT_EQ(Check(v, b.chunks, &head), c.status) << c.what;
    }
    SolidHead head;
    // The total must match exactly; one chunk too many or too few is refused.
    EXPECT_EQ(Check(b.bytes, b.chunks + 1, &head), SolidStatus::BadTotals) << "TotalChunks";
    EXPECT_EQ(Check(b.bytes, b.chunks - 1, &head), SolidStatus::BadTotals) << "TotalChunks";
}

TEST(SolidTable, NameOf260BytesAndLargeSizes) {
    // The first size is the largest that stays below 2^48, and the second is the smallest that
    // needs more than 32 bits.
    std::vector<Item> items = {{std::string(260, 'N'), (1ull << 48) - 1, 7, 0},
                               {"B", 1ull << 32, 8, 1}};
    const Built b = Build(items);
    SolidHead head;
    ASSERT_EQ(DecodeSolidHead(b.bytes.data(), 2, 1u << 20, &head), SolidStatus::Ok);
    // Chunks of such sizes do not fit the block's 32-bit TotalChunks.
    const uint32_t crc =
        Crc32Update(0, b.bytes.data() + kSolidCrcFrom, b.bytes.size() - kSolidCrcFrom);
    EXPECT_EQ(CheckSolidTable(head, b.bytes.data() + kSolidHeadSize, crc, b.chunks),
              SolidStatus::BadTotals);
    // 3 GiB still exceeds a signed 32-bit size, but its chunk count fits the total.
    items[0].size = 3u << 30;
    const Built fits = Build(items);
    ASSERT_EQ(Check(fits.bytes, fits.chunks, &head), SolidStatus::Ok);
    SolidEntry e;
    ReadSolidEntry(fits.bytes.data() + kSolidHeadSize, 2, 0, &e);
    // The longest name allowed comes back whole, with room for its terminator.
    EXPECT_EQ(std::string(e.Name), std::string(260, 'N'));
    EXPECT_EQ(e.Size, 3ull << 30);
}

TEST(SolidTable, DictionaryBytes) {
    struct Case { uint64_t size; uint8_t byte; uint32_t dictionary; };
    // The byte picks the smallest dictionary that holds the size, from 4096 bytes up to 16 MiB.
    // Even bytes give 2 and odd ones 3, shifted left by byte / 2 + 11: byte 1 gives 3 << 11 =
    // 6144, and byte 24 gives 2 << 23.
    const Case cases[] = {
        {0, 0, 4096},           {4096, 0, 4096},           {4097, 1, 6144},
        {8192, 2, 8192},        {1u << 20, 16, 1u << 20},  {(1u << 20) + 1, 17, 3u << 19},
        {16u << 20, 24, 16u << 20}, {(16u << 20) + 1, 24, 16u << 20}, {1ull << 40, 24, 16u << 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lzma2DictionaryByteFor(c.size), c.byte) << c.size;
        EXPECT_EQ(Lzma2DictionarySize(c.byte), c.dictionary) << c.size;
    }
    // Sizes can be read for bytes above 24 too. Byte 40 stands for 4 GiB less one byte, outside
    // the shift rule.
    EXPECT_EQ(Lzma2DictionarySize(39), 3u << 30);
    EXPECT_EQ(Lzma2DictionarySize(40), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace sfx
