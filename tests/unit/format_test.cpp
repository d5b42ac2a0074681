/*
 * Checks the stored formats from the bottom up: the byte scrambling, the config block and record
 * heads that are written and read back, and the path rule for names. Round trips show that writer
 * and reader agree, while fixed offsets, sizes and table steps pin the bytes themselves, which a
 * matching change on both sides would otherwise move unnoticed. Malformed input is expected to
 * give a specific status. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"
#include "format/payload_record.h"
#include "format/safe_name.h"
#include "format/scramble.h"

namespace sfx {
namespace {

TEST(Scramble, InverseRoundTripsEveryByteAtEveryIndex) {
    for (int index = 0; index < 16; ++index) {
        for (int value = 0; value < 256; ++value) {
            // The byte under test is the last of index + 1 bytes, so its position in the buffer is
            // the index being tried. Going up to 15 covers positions beyond the first eight.
            std::vector<uint8_t> buf(static_cast<size_t>(index) + 1, 0);
            buf[index] = static_cast<uint8_t>(value);
            Scramble(buf.data(), index + 1);
            Descramble(buf.data(), index + 1);
            ASSERT_EQ(buf[index], value) << "index " << index;
        }
    }
}

TEST(Scramble, ScrambleIsABijectionAtEachIndex) {
    for (int k = 0; k < 8; ++k) {
        bool seen[256] = {};
        for (int value = 0; value < 256; ++value) {
            uint8_t buf[8] = {};
            buf[k] = static_cast<uint8_t>(value);
            // 256 different inputs that never give the same output must fill all 256 values, so
            // each stored byte has exactly one plain byte and an inverse can exist.
            Descramble(buf, 8);
            ASSERT_FALSE(seen[buf[k]]);
            seen[buf[k]] = true;
        }
    }
}

TEST(Scramble, FollowsTheTableStepByStep) {
    // Position 0: XOR entry 7, rotate right by 7, XOR entry 0.
    uint8_t b = 0x00;
    Descramble(&b, 1);
    const uint8_t x = 0x00 ^ 0xB4;
    // Rotating right by 7 is rotating left by 1, and the cast drops the bit shifted past the byte:
    // 0xB4 gives 0x169, cut to 0x69. The XOR with 0x5A then makes 0x33.
    const uint8_t rotated = static_cast<uint8_t>((x >> 7) | (x << 1));
    EXPECT_EQ(b, static_cast<uint8_t>(rotated ^ 0x5A));
    // Position 7: r = 0, no rotation: XOR entry 0 then entry 7.
    uint8_t eight[8] = {0, 0, 0, 0, 0, 0, 0, 0x11};
    Descramble(eight, 8);
    // 0x11 ^ 0x5A is 0x4B, and 0x4B ^ 0xB4 is 0xFF.
    EXPECT_EQ(eight[7], 0x11 ^ 0x5A ^ 0xB4);
}

TEST(Scramble, LengthZeroOrNegativeChangesNothing) {
    uint8_t buf[4] = {1, 2, 3, 4};
    Descramble(buf, 0);
    // The length is signed, so a negative one must end the loop at once and not turn into a huge
    // count.
    Descramble(buf, -5);
    Scramble(buf, 0);
    EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04", 4));
}

TEST(ConfigBlock, EncodeDecodeRoundTripAndFieldsRestartAtIndexZero) {
    ConfigBlock in = {};
    in.PayloadOffset = 30000;
    in.RecordCount = 3;
    in.ExpectedFileSize = 123456;
    in.TotalChunks = 12;
    std::strcpy(in.Password, "geheim");
    std::strcpy(in.SetupCommand, "geheim.exe /q");
    std::strcpy(in.ProductTitle, "Mijn product");
    std::strcpy(in.PathPrefix, "C:\\SRC\\");
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(in, resource);

    EXPECT_EQ(ReadLE32(resource), 404);
    EXPECT_EQ(ReadLE32(resource + 4), 6);
    EXPECT_TRUE(HasKnownLayout(resource));
    // Sixteen characters and two zero bytes make 18; memcmp is needed because a string comparison
    // would stop at the first zero.
    EXPECT_EQ(0, std::memcmp(resource + 404, "sfxpack format 6\0\0", 18));
    // Two fields with the same plain start have the same stored start.
    EXPECT_EQ(0, std::memcmp(resource + kOffPassword, resource + kOffSetupCommand, 6));

    ConfigBlock out;
    DecodeConfigBlock(resource, &out);
    EXPECT_EQ(out.PayloadOffset, 30000);
    EXPECT_EQ(out.RecordCount, 3);
    EXPECT_EQ(out.ExpectedFileSize, 123456);
    EXPECT_EQ(out.TotalChunks, 12);
    EXPECT_STREQ(out.Password, "geheim");
    EXPECT_STREQ(out.SetupCommand, "geheim.exe /q");
    EXPECT_STREQ(out.ProductTitle, "Mijn product");
    EXPECT_STREQ(out.PathPrefix, "C:\\SRC\\");
}

TEST(ConfigBlock, FullFieldsLoadWhole) {
    ConfigBlock in = {};
    std::memset(in.Password, 'p', 39);
    std::memset(in.SetupCommand, 's', 127);
    std::memset(in.ProductTitle, 't', 79);
    std::memset(in.PathPrefix, 'x', 127);
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(in, resource);
    // This object has no initialiser here, so the lengths below also show that decoding leaves a
    // terminator behind each full string.
    ConfigBlock out;
    DecodeConfigBlock(resource, &out);
    EXPECT_EQ(std::strlen(out.Password), 39u);
    EXPECT_EQ(std::strlen(out.SetupCommand), 127u);
    EXPECT_EQ(std::strlen(out.ProductTitle), 79u);
    EXPECT_EQ(std::strlen(out.PathPrefix), 127u);
}

TEST(ConfigBlock, UnknownLayouts) {
    uint8_t block[kConfigResourceSize] = {};
    EXPECT_FALSE(HasKnownLayout(block));
    WriteLE32(block, 404);
    WriteLE32(block + 4, 5);
    EXPECT_FALSE(HasKnownLayout(block));
    WriteLE32(block + 4, 6);
    EXPECT_TRUE(HasKnownLayout(block));
}

TEST(PayloadRecord, ChunkCounts) {
    EXPECT_EQ(ChunkCount(1), 1);
    EXPECT_EQ(ChunkCount(8192), 1);
    EXPECT_EQ(ChunkCount(8193), 2);
    // Chunks hold 8192 bytes and a partial one counts whole. The largest size rounds up to 2^31 /
    // 8192 = 262144; adding 8191 to it in 32-bit signed arithmetic before dividing would overflow.
    EXPECT_EQ(ChunkCount(0x7FFFFFFF), 262144);
}

TEST(PayloadRecord, HeadRoundTripAndChecks) {
    uint8_t buf[300];
    const char name[] = "SUB\\A.TXT";
    const uint32_t when = MakeRecordDosDateTime(0x22A8, 0x709B);
    const size_t n = EncodeRecordHead(name, 9, when, 77, buf);
    // 4 bytes of name length, 9 of name without a terminator, then 8 for the date and time and the
    // data size.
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

    // Each cut from 0 to 20 bytes must report a short read, whether it falls in the length, the
    // name or the fields behind it.
    for (size_t cut = 0; cut < n; ++cut) {
        EXPECT_EQ(DecodeRecordHead(buf, cut, &head, &headSize), RecordStatus::ShortRead) << cut;
    }
    struct Case { uint32_t nameLength; RecordStatus status; };
    // 261 is one past the longest name, and 0x80000001 would be negative if read as signed.
    const Case cases[] = {{0, RecordStatus::BadNameLength}, {261, RecordStatus::BadNameLength},
                          {0x80000001u, RecordStatus::BadNameLength}};
    for (const Case& c : cases) {
        uint8_t bad[4];
        WriteLE32(bad, c.nameLength);
        // Only the length is supplied, so it has to be judged before the name's bytes are asked
        // for; otherwise these cases would end as ShortRead.
        EXPECT_EQ(DecodeRecordHead(bad, 4, &head, &headSize), c.status);
    }
    // A record must hold at least one byte, and 0x80000000 becomes negative as int32_t. The name
    // is unchanged, so n still fits the head.
    for (uint32_t size : {0u, 0x80000000u}) {
        EncodeRecordHead(name, 9, when, static_cast<int32_t>(size), buf);
        EXPECT_EQ(DecodeRecordHead(buf, n, &head, &headSize), RecordStatus::BadDataSize);
    }
}

TEST(PayloadRecord, NameOf260BytesIsAccepted) {
    std::vector<uint8_t> buf(4 + 260 + 8);
    const std::string name(260, 'N');
    EncodeRecordHead(name.c_str(), 260, 0, 1, buf.data());
    RecordHead head;
    size_t headSize = 0;
    ASSERT_EQ(DecodeRecordHead(buf.data(), buf.size(), &head, &headSize), RecordStatus::Ok);
    // The stored name has no terminator, so head.Name needs room for 261 bytes.
    EXPECT_EQ(std::strlen(head.Name), 260u);
}

TEST(SafeName, Table) {
    struct Case { const char* path; bool safe; };
    // Two dots are refused only as a whole level, so "a..b" and "..." pass. Both slashes separate
    // levels, and a leading one is refused, as are a colon anywhere and control characters
    // including 0x7F. One literal is split in two because the B would otherwise be read as another
    // hex digit of the escape.
    const Case cases[] = {
        {"", true},
        {"A.TXT", true},
        {"SUB\\DEEPER\\", true},
        {"SUB\\A.TXT", true},
        {"a..b\\...\\x", true},
        {"..", false},
        {"..\\X", false},
        {"SUB\\..\\..\\X", false},
        {"SUB/../X", false},
        {"SUB\\..", false},
        {"\\X", false},
        {"/X", false},
        {"C:\\X", false},
        {"C:X", false},
        {"A:B", false},
        {"A\x01" "B", false},
        {"A\tB", false},
        {"A\x7F", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
    }
}

}  // namespace
}  // namespace sfx
