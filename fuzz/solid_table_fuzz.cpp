// The solid payload's head and table, built from fuzzed entries (names,
// sizes, streams, duplicates, attributes, stream fields, the block's numbers)
// and then, for some inputs, damaged byte by byte with or without a fresh
// CRC. Undamaged, the parser must accept exactly what a plain model of the
// rules accepts; damaged or not, what it accepts must keep every promise a
// reader relies on (names, order, sums, bounds) and encode back to the same
// bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/le32.h"
#include "format/solid_table.h"
#include "fuzz/fuzz_check.h"
#include "zip/crc32.h"

namespace {

using namespace sfx;

// One table entry as drawn, before encoding. Its values may break the rules, since the model has
// to judge bad entries too; original is the index of the entry it duplicates, or kSolidNoOriginal.
struct Item {
    std::string name;
    uint64_t size;
    uint32_t crc;
    uint8_t stream;
    uint32_t original;
    uint8_t attributes;
    uint32_t when;
};

// The checksum runs from kSolidCrcFrom to the end of bytes, so bytes must hold head, entries and
// names and nothing after them.
uint32_t TableCrc(const std::vector<uint8_t>& bytes) {
    return Crc32Update(0, bytes.data() + kSolidCrcFrom, bytes.size() - kSolidCrcFrom);
}

// What the rules say of undamaged bytes built from these items.
bool ModelAccepts(const std::vector<Item>& items, const SolidHead& head, int32_t records,
                  uint64_t payloadSize, int32_t totalChunks) {
    if (records < 1 || static_cast<uint64_t>(records) != items.size()) return false;
    uint64_t names = 0;
    for (const Item& it : items) names += it.name.size();
    // Each name needs at least one byte, so fewer name bytes than entries means a refusal. The sum
    // can hide an empty name behind a long one; the loop over the items catches that.
    if (names < items.size() || items.size() * kSolidEntrySize + names > kSolidMaxTableSize) {
        return false;
    }
    // end is where the last stream stops: head, entries, names, then both packed streams. Each
    // size passes its limit before it is added. Bytes past end are accepted, a payload shorter
    // than end is not.
    uint64_t end = kSolidHeadSize + items.size() * kSolidEntrySize + names;
    for (const SolidStream& s : head.Streams) {
        if (s.Filter > 1 || s.DictByte > 24 || s.PackedSize > kSolidMaxSize ||
            s.UnpackedSize > kSolidMaxSize || (s.PackedSize == 0) != (s.UnpackedSize == 0)) {
            return false;
        }
        end += s.PackedSize;
    }
    if (end > payloadSize) return false;
    uint64_t sums[2] = {0, 0};
    uint64_t chunks = 0;
    bool otherBegun = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.name.empty() || it.name.size() > 260 || it.name.find('\0') != std::string::npos ||
            it.stream > 1 || (it.attributes & ~0x27) != 0 || it.size > kSolidMaxSize) {
            return false;
        }
        // A duplicate must point to an earlier entry that is itself no duplicate, so following
        // original takes one step at most. Entry 3 may name entry 1, but not if entry 1 names
        // entry 0.
        if (it.original != kSolidNoOriginal) {
            if (it.original >= i) return false;
            const Item& o = items[it.original];
            if (o.original != kSolidNoOriginal || o.size != it.size || o.crc != it.crc ||
                o.stream != it.stream) {
                return false;
            }
        } else {
            // Content of stream 0 must come before any content of stream 1. Duplicates carry no
            // content, so this order does not bind them and they add nothing to sums.
            if (it.stream == 1) otherBegun = true;
            if (it.stream == 0 && otherBegun) return false;
            sums[it.stream] += it.size;
        }
        // An empty file still counts as one chunk; 8192 bytes make one, 8193 make two. Duplicates
        // count as well.
        chunks += it.size == 0 ? 1 : (it.size + 8191) / 8192;
    }
    // The limit on chunks also rules out a negative totalChunks, whose cast to uint64_t lies far
    // above 0x7FFFFFFF.
    return sums[0] == head.Streams[0].UnpackedSize && sums[1] == head.Streams[1].UnpackedSize &&
           chunks <= 0x7FFFFFFF && chunks == static_cast<uint64_t>(totalChunks);
}

}  // namespace

// Draws the entries, the head, the block's numbers and the damage, then runs the built bytes
// through DecodeSolidHead and CheckSolidTable. The order of the draws gives a saved input its
// meaning, so moving one changes what old inputs test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const uint32_t count = p.ConsumeIntegralInRange<uint32_t>(1, 48);
    std::vector<Item> items;
    uint64_t sums[2] = {0, 0};
    uint64_t chunks = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Item it;
        // Lengths run from 0 to 262, past both ends of the accepted 1 to 260.
        it.name = p.ConsumeRandomLengthString(262);
        // A size of 2^49 makes 2^36 chunks, more than totalChunks can hold.
        it.size = p.ConsumeBool() ? p.ConsumeIntegralInRange<uint64_t>(0, 100000)
                                  : p.ConsumeIntegralInRange<uint64_t>(0, 1ull << 49);
        it.crc = p.ConsumeIntegral<uint32_t>();
        it.stream = p.ConsumeIntegralInRange<uint8_t>(0, 2);
        it.original = kSolidNoOriginal;
        if (i > 0 && p.ConsumeBool()) {
            // The range includes i, an entry naming itself, which must be refused.
            it.original = p.ConsumeIntegralInRange<uint32_t>(0, i);
            if (it.original < i && p.ConsumeBool()) {
                const Item& o = items[it.original];
                it.size = o.size;
                it.crc = o.crc;
                it.stream = o.stream;
            }
        }
        it.attributes = p.ConsumeBool() ? 0x20 : p.ConsumeIntegral<uint8_t>();
        it.when = p.ConsumeIntegral<uint32_t>();
        // Stream 2 can be drawn as a bad value, so the test also keeps the index within sums.
        if (it.original == kSolidNoOriginal && it.stream < 2) sums[it.stream] += it.size;
        chunks += SolidChunkCount(it.size);
        items.push_back(it);
    }

    SolidHead head = {};
    head.EntryCount = count;
    for (int s = 0; s < 2; ++s) {
        SolidStream& st = head.Streams[s];
        // Each field is either a value that fits the entries or a freely drawn one, so that tables
        // can pass as well as fail on a single field.
        st.Filter = p.ConsumeBool() ? static_cast<uint8_t>(s == 0) : p.ConsumeIntegral<uint8_t>();
        st.DictByte = p.ConsumeBool() ? Lzma2DictionaryByteFor(sums[s]) : p.ConsumeIntegral<uint8_t>();
        st.UnpackedSize = p.ConsumeBool() ? sums[s] : p.ConsumeIntegral<uint64_t>();
        st.PackedSize = st.UnpackedSize == 0 && p.ConsumeBool()
                            ? 0
                            : p.ConsumeIntegralInRange<uint64_t>(0, 5000);
    }
    std::vector<uint8_t> bytes(kSolidHeadSize + count * kSolidEntrySize);
    uint32_t nameAt = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Item& it = items[i];
        SolidEntry e = {};
        e.Size = it.size;
        e.Crc32 = it.crc;
        e.DosDateTime = it.when;
        e.Original = it.original;
        // Names lie back to back in entry order, without terminators; each offset is the sum of
        // the lengths before it.
        e.NameOffset = nameAt;
        e.NameLength = static_cast<int32_t>(it.name.size());
        e.Stream = it.stream;
        e.Attributes = it.attributes;
        EncodeSolidEntry(e, bytes.data() + kSolidHeadSize + i * kSolidEntrySize);
        nameAt += static_cast<uint32_t>(it.name.size());
    }
    for (const Item& it : items) {
        const size_t at = bytes.size();
        bytes.resize(at + it.name.size());
        if (!it.name.empty()) {
            ScrambleSolidName(it.name.data(), static_cast<int32_t>(it.name.size()), bytes.data() + at);
        }
    }
    head.NamesSize = nameAt;
    EncodeSolidHead(head, bytes.data());
    // The CRC covers head fields, entries and names, so it is written after all of them.
    WriteLE32(bytes.data() + 4, TableCrc(bytes));

    const int32_t records =
        p.ConsumeBool() ? static_cast<int32_t>(count) : p.ConsumeIntegral<int32_t>();
    const int32_t totalChunks = p.ConsumeBool() ? static_cast<int32_t>(chunks)
                                                : p.ConsumeIntegral<int32_t>();
    const uint64_t streams = head.Streams[0].PackedSize + head.Streams[1].PackedSize;
    // Lands within two bytes of the exact size on either side: one byte short must be refused, one
    // spare byte is allowed.
    const uint64_t payloadSize = bytes.size() + streams - p.ConsumeIntegralInRange<uint64_t>(0, 2) +
                                 p.ConsumeIntegralInRange<uint64_t>(0, 2);

    // Damage: some bytes changed, the CRC fixed up or not.
    const size_t damages = p.ConsumeIntegralInRange<size_t>(0, 3);
    const std::vector<uint8_t> built = bytes;
    for (size_t d = 0; d < damages; ++d) {
        const size_t at = p.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1);
        bytes[at] ^= p.ConsumeIntegralInRange<uint8_t>(1, 255);
    }
    const bool refresh = p.ConsumeBool();
    if (refresh) WriteLE32(bytes.data() + 4, TableCrc(bytes));
    // Two hits on the same byte can cancel out, so the bytes decide, not the number of hits.
    const bool damaged = bytes != built;

    // The reader sees the payload: head, table, then the streams' bytes.
    std::vector<uint8_t> file = bytes;
    // The buffer is never cut down: with empty streams payloadSize can end a byte or two before
    // the table does, and the parser must notice that from the number alone.
    if (file.size() < payloadSize) file.resize(payloadSize, 0xA5);

    SolidHead got;
    SolidStatus status = DecodeSolidHead(file.data(), records, payloadSize, &got);
    if (status == SolidStatus::Ok) {
        FUZZ_CHECK(SolidStreamOffset(got, 1) + got.Streams[1].PackedSize <= payloadSize);
        FUZZ_CHECK(SolidTableSize(got) <= kSolidMaxTableSize);
        // The reader holds exactly the table's bytes, no more.
        const std::vector<uint8_t> table(file.begin() + kSolidHeadSize,
                                         file.begin() + kSolidHeadSize + SolidTableSize(got));
        std::vector<uint8_t> covered(file.begin() + kSolidCrcFrom, file.begin() + kSolidHeadSize);
        covered.insert(covered.end(), table.begin(), table.end());
        const uint32_t crc = Crc32Update(0, covered.data(), covered.size());
        status = CheckSolidTable(got, table.data(), crc, totalChunks);
        if (status == SolidStatus::Ok) {
            FUZZ_CHECK(crc == got.TableCrc);
            uint64_t seen[2] = {0, 0};
            bool otherBegun = false;
            uint64_t steps = 0;
            uint32_t nameEnd = 0;
            // Starts zeroed, so a byte that no encoder writes shows up in the last memcmp wherever
            // the file holds something else.
            std::vector<uint8_t> again(kSolidHeadSize + table.size());
            EncodeSolidHead(got, again.data());
            for (uint32_t i = 0; i < got.EntryCount; ++i) {
                SolidEntry e;
                ReadSolidEntry(table.data(), got.EntryCount, i, &e);
                FUZZ_CHECK(e.NameLength >= 1 && e.NameLength <= 260);
                FUZZ_CHECK(std::strlen(e.Name) == static_cast<size_t>(e.NameLength));
                // Together with the NamesSize check after the loop, this leaves no gap or overlap
                // between names.
                FUZZ_CHECK(e.NameOffset == nameEnd);
                nameEnd += static_cast<uint32_t>(e.NameLength);
                FUZZ_CHECK(e.Stream < 2 && (e.Attributes & ~kSolidAttributeMask) == 0);
                if (e.Original == kSolidNoOriginal) {
                    seen[e.Stream] += e.Size;
                    if (e.Stream == 1) otherBegun = true;
                    FUZZ_CHECK(e.Stream == 1 || !otherBegun);  // stream 0's content comes first
                } else {
                    FUZZ_CHECK(e.Original < i);
                    SolidEntry o;
                    ReadSolidEntry(table.data(), got.EntryCount, e.Original, &o);
                    FUZZ_CHECK(o.Original == kSolidNoOriginal && o.Size == e.Size &&
                               o.Crc32 == e.Crc32 && o.Stream == e.Stream);
                }
                steps += SolidChunkCount(e.Size);
                EncodeSolidEntry(e, again.data() + kSolidHeadSize + i * kSolidEntrySize);
                ScrambleSolidName(e.Name, e.NameLength,
                                  again.data() + kSolidHeadSize + got.EntryCount * kSolidEntrySize +
                                      e.NameOffset);
            }
            FUZZ_CHECK(nameEnd == got.NamesSize);
            FUZZ_CHECK(seen[0] == got.Streams[0].UnpackedSize && seen[1] == got.Streams[1].UnpackedSize);
            FUZZ_CHECK(steps == static_cast<uint64_t>(totalChunks));
            FUZZ_CHECK(std::memcmp(again.data(), file.data(), again.size()) == 0);
        }
    }
    // The model judges undamaged bytes only. Damage under a fresh CRC, or more than one hit, has
    // no predicted verdict; there just the checks above apply.
    if (!damaged) {
        FUZZ_CHECK((status == SolidStatus::Ok) ==
                   ModelAccepts(items, head, records, payloadSize, totalChunks));
    } else if (!refresh && damages == 1) {
        // One byte changed, the CRC left as it was: never accepted.
        FUZZ_CHECK(status != SolidStatus::Ok);
    }
    return 0;
}
