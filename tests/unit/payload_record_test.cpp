/*
 * Checks the encoding and decoding of a record's head: a 4-byte name length, the scrambled name,
 * then date and time and the data size at 4 bytes each. The same layout is read by
 * DecodeRecordHead from a buffer and by DecodeRecordName followed by DecodeRecordTail through a
 * read callback. The tests shorten good heads or overwrite a field, and expect the status that
 * belongs to the first field at fault.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/le32.h"
#include "format/payload_record.h"

namespace sfx {
namespace {

// Chunks hold 8192 bytes and a started chunk counts in full. The largest size guards the rounding:
// adding 8191 to 0x7FFFFFFF first would overflow 32 bits.
TEST(PayloadRecord, ChunkCounts) {
    EXPECT_EQ(ChunkCount(1), 1);
    EXPECT_EQ(ChunkCount(8192), 1);
    EXPECT_EQ(ChunkCount(8193), 2);
    EXPECT_EQ(ChunkCount(0x7FFFFFFF), 262144);
}

TEST(PayloadRecord, HeadRoundTripAndChecks) {
    uint8_t buf[300];
    const char name[] = "SUB\\A.TXT";
    const uint32_t when = MakeRecordDosDateTime(0x22A8, 0x709B);
    const size_t n = EncodeRecordHead(name, 9, when, 77, buf);
    // 4 + 9 + 4 + 4 bytes; the name is stored without a terminator, so the decoder has to add the
    // one that the string comparison below relies on.
    EXPECT_EQ(n, 21u);
    EXPECT_NE(0, std::memcmp(buf + 4, name, 9));  // stored scrambled
    RecordHead head;
    size_t headSize = 0;
    ASSERT_EQ(DecodeRecordHead(buf, n, &head, &headSize), RecordStatus::Ok);
    EXPECT_EQ(headSize, n);
    EXPECT_STREQ(head.Name, name);
    EXPECT_EQ(RecordDosDate(head.DosDateTime), 0x22A8);
    EXPECT_EQ(RecordDosTime(head.DosDateTime), 0x709B);
    EXPECT_EQ(head.DataSize, 77);

    // A head cut at any byte, even inside a field, must ask for more data rather than report a bad
    // value.
    for (size_t cut = 0; cut < n; ++cut) {
        EXPECT_EQ(DecodeRecordHead(buf, cut, &head, &headSize), RecordStatus::ShortRead) << cut;
    }
    struct Case { uint32_t nameLength; RecordStatus status; };
    const Case cases[] = {{0, RecordStatus::BadNameLength}, {261, RecordStatus::BadNameLength},
                          {0x80000001u, RecordStatus::BadNameLength}};
    for (const Case& c : cases) {
        uint8_t bad[4];
        // Only the length is supplied, so the decoder must judge it before it wants the name;
        // otherwise the answer would be ShortRead.
        WriteLE32(bad, c.nameLength);
        EXPECT_EQ(DecodeRecordHead(bad, 4, &head, &headSize), c.status);
    }
    for (uint32_t size : {0u, 0x80000000u}) {
        // The encoder writes the size unchecked, so it can produce the bad heads: zero, and
        // 0x80000000, which is negative as a signed value.
        EncodeRecordHead(name, 9, when, static_cast<int32_t>(size), buf);
        EXPECT_EQ(DecodeRecordHead(buf, n, &head, &headSize), RecordStatus::BadDataSize);
    }
}

TEST(PayloadRecord, NameOf260BytesIsAccepted) {
    // 260 is the longest name accepted, as 261 is refused above; with its terminator, head.Name
    // needs room for 261 bytes.
    std::vector<uint8_t> buf(4 + 260 + 8);
    const std::string name(260, 'N');
    EncodeRecordHead(name.c_str(), 260, 0, 1, buf.data());
    RecordHead head;
    size_t headSize = 0;
    ASSERT_EQ(DecodeRecordHead(buf.data(), buf.size(), &head, &headSize), RecordStatus::Ok);
    EXPECT_EQ(std::strlen(head.Name), 260u);
}

// The two phases read exactly their fields: the name phase stops in front of
// DosDateTime, and a NameLength out of range stops it before the name.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at;
    int reads;
};

// All or nothing: a request that can't be met in full copies nothing and leaves the position
// alone, so the position shows which fields were taken whole.
bool ReadBytes(void* context, uint8_t* buffer, size_t size) {
    auto* b = static_cast<Bytes*>(context);
    ++b->reads;
    // The position never passes size, so this unsigned subtraction can't wrap.
    if (b->size - b->at < size) return false;
    std::memcpy(buffer, b->data + b->at, size);
    b->at += size;
    return true;
}

TEST(PayloadRecord, NamePhaseThenTailPhase) {
    uint8_t buf[64];
    const size_t n = EncodeRecordHead("A\\B.TXT", 7, 0x12345678, 4096, buf);
    Bytes bytes = {buf, n, 0, 0};
    RecordHead head;
    ASSERT_EQ(DecodeRecordName(ReadBytes, &bytes, &head), RecordStatus::Ok);
    EXPECT_EQ(bytes.at, 4u + 7u);
    EXPECT_STREQ(head.Name, "A\\B.TXT");
    ASSERT_EQ(DecodeRecordTail(ReadBytes, &bytes, &head), RecordStatus::Ok);
    EXPECT_EQ(bytes.at, n);
    EXPECT_EQ(head.DosDateTime, 0x12345678u);
    EXPECT_EQ(head.DataSize, 4096);

    struct Case {
        const char* what;
        size_t size;         // bytes available
        uint32_t nameLength; // written over NameLength
        RecordStatus name;   // result of the name phase
        size_t consumed;     // bytes it took
    } cases[] = {
        {"nothing", 0, 7, RecordStatus::ShortRead, 0},
        {"inside NameLength", 3, 7, RecordStatus::ShortRead, 0},
        {"inside the name", 8, 7, RecordStatus::ShortRead, 4},
        {"length 0", n, 0, RecordStatus::BadNameLength, 4},
        {"length 261", n, 261, RecordStatus::BadNameLength, 4},
        {"negative length", n, 0xFFFFFFFFu, RecordStatus::BadNameLength, 4},
    };
    for (const Case& c : cases) {
        uint8_t copy[64];
        std::memcpy(copy, buf, n);
        WriteLE32(copy, c.nameLength);
        // The claimed size cuts the input. With 8 bytes, the length takes 4 and the remaining 4
        // are too few for a 7-byte name, so the position stays at 4.
        Bytes b = {copy, c.size, 0, 0};
        EXPECT_EQ(DecodeRecordName(ReadBytes, &b, &head), c.name) << c.what;
        EXPECT_EQ(b.at, c.consumed) << c.what;
    }
    // The tail is read as two fields; either may fall short.
    for (size_t avail : {0u, 3u, 4u, 7u}) {
        // The tail starts at 4 + 7 = 11. With 0 or 3 bytes the first field falls short, with 4 or
        // 7 the second.
        Bytes b = {buf + 11, avail, 0, 0};
        EXPECT_EQ(DecodeRecordTail(ReadBytes, &b, &head), RecordStatus::ShortRead) << avail;
    }
}

}  // namespace
}  // namespace sfx
