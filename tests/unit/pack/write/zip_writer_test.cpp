/*
 * Checks the deflate engines and the single-member ZIP archives built on them. Compressed data
 * goes back through zlib's own inflate and is compared with the input, while archives are read
 * field by field at fixed offsets. That way the writer is measured against the ZIP format and not
 * against a reader of its own.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

#include "format/le32.h"
#include "pack/write/deflate.h"
#include "pack/write/zip_writer.h"
#include "support/test_support.h"
#include "zip/crc32.h"
#include "zip/zip_format.h"

namespace sfx::pack {
namespace {

using test::MakeMemberArchive;

// Window bits of -15 mean raw deflate without a zlib header, as ZIP stores it. The 16 spare bytes
// let a slightly too long result show up as a wrong size; a much longer one never reaches
// Z_STREAM_END.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, size_t expected) {
    std::vector<uint8_t> out(expected + 16);
    z_stream z = {};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(PackDeflate, EveryEngineAndLevelRoundTrips) {
    const std::vector<uint8_t> text = test::TextContent(300000, 1);
    for (DeflateEngine engine : {DeflateEngine::Zlib, DeflateEngine::Libdeflate}) {
        // Libdeflate is optional, so its half is skipped where it is not available.
        if (engine == DeflateEngine::Libdeflate && !HaveLibdeflate()) continue;
        for (int level = kMinLevel; level <= kMaxLevel; ++level) {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(DeflateIfSmaller(engine, text.data(), text.size(), level, &packed))
                << EngineName(engine) << " " << level;
            EXPECT_LT(packed.size(), text.size() / 2);
            EXPECT_EQ(Inflate(packed, text.size()), text) << EngineName(engine) << " " << level;
            // Both entry points must give the same bytes for the same engine, level and input.
            EXPECT_EQ(DeflateWith(engine, text.data(), text.size(), level), packed);
        }
    }
}

// DeflateIfSmaller reports false when packing would not shrink the data; a null pointer with
// length 0 counts as such an input.
TEST(PackDeflate, IncompressibleAndTinyInputsAreNotDeflated) {
    const std::vector<uint8_t> random = test::RandomContent(100000, 2);
    const uint8_t one = 'x';
    for (DeflateEngine engine : {DeflateEngine::Zlib, DeflateEngine::Libdeflate}) {
        if (engine == DeflateEngine::Libdeflate && !HaveLibdeflate()) continue;
        std::vector<uint8_t> packed;
        EXPECT_FALSE(DeflateIfSmaller(engine, random.data(), random.size(), 8, &packed));
        EXPECT_FALSE(DeflateIfSmaller(engine, &one, 1, 8, &packed));
        EXPECT_FALSE(DeflateIfSmaller(engine, nullptr, 0, 8, &packed));
        // The whole stream is still there when it is asked for.
        const std::vector<uint8_t> whole = DeflateWith(engine, random.data(), random.size(), 8);
        EXPECT_EQ(Inflate(whole, random.size()), random);
    }
}

TEST(PackDeflate, StreamDeflaterMatchesItsInputAcrossPieces) {
    const std::vector<uint8_t> text = test::TextContent(200000, 3);
    StreamDeflater deflater(9);
    ASSERT_TRUE(deflater.ok());
    std::vector<uint8_t> packed;
    for (size_t at = 0; at < text.size(); at += 7000) {
        const size_t n = std::min<size_t>(7000, text.size() - at);
        // The last argument is true only for the final piece, here the 29th with 4000 bytes.
        // Without it the stream would have no end and Inflate would fail.
        ASSERT_TRUE(deflater.Feed(text.data() + at, n, at + n == text.size(), &packed));
    }
    EXPECT_EQ(Inflate(packed, text.size()), text);
}

// The layout every record's archive has: local header with flags 2, no data
// descriptor, one central header with flags 0 and attribute byte 0x20, the
// end record as the last 22 bytes.
TEST(PackZipWriter, ArchiveHasTheFixedLayout) {
    // Method 8 is expected only where deflate is allowed and helps. Asking for store, random
    // content and empty content all lead to method 0.
    struct Case {
        std::vector<uint8_t> content;
        bool store;
        uint16_t method;
    } cases[] = {
        {test::TextContent(50000, 4), false, 8},
        {test::TextContent(50000, 4), true, 0},
        {test::RandomContent(5000, 5), false, 0},
        {{}, false, 0},
    };
    const uint16_t date = 0x58B1, time = 0x6E2F;
    for (const Case& c : cases) {
        ArchiveOptions options;
        options.store = c.store;
        const std::vector<uint8_t> a =
            MakeMemberArchive("Setup.exe", c.content.data(), c.content.size(), date, time, options);
        // The fixed records take 30, 46 and 22 bytes, and the 9-byte name appears in both headers:
        // 116 bytes, which is all an empty member needs.
        ASSERT_GE(a.size(), 30u + 46 + 22 + 18);
        const uint8_t* local = a.data();
        EXPECT_EQ(ReadLE32u(local), kZipLocalHeaderSig);
        EXPECT_EQ(ReadLE16(local + 6), 2);  // flags
        EXPECT_EQ(ReadLE16(local + 8), c.method);
        EXPECT_EQ(ReadLE16(local + 10), time);
        EXPECT_EQ(ReadLE16(local + 12), date);
        // The end record can be found by its size alone because it has no comment behind it.
        const uint8_t* end = a.data() + a.size() - 22;
        EXPECT_EQ(ReadLE32u(end), kZipEndRecordSig);
        EXPECT_EQ(ReadLE16(end + 10), 1);
        EXPECT_EQ(ReadLE16(end + 20), 0);  // no comment
        // The central header is reached through the offset in the end record, so that field is
        // checked too.
        const uint8_t* central = a.data() + ReadLE32u(end + 16);
        EXPECT_EQ(ReadLE32u(central), kZipCentralHeaderSig);
        EXPECT_EQ(ReadLE16(central + 8), 0);  // flags
        EXPECT_EQ(ReadLE16(central + 10), c.method);
        EXPECT_EQ(central[38], 0x20);
        EXPECT_EQ(ReadLE32u(central + 16), Crc32Update(0, c.content.data(), c.content.size()));
        EXPECT_EQ(ReadLE32u(central + 24), c.content.size());
        const uint32_t packedSize = ReadLE32u(central + 20);
        EXPECT_EQ(a.size(), ArchiveOverhead(9) + packedSize);
        // Data starts at byte 39, right after the name, which leaves no room for an extra field in
        // the local header.
        const std::vector<uint8_t> data(a.begin() + 30 + 9, a.begin() + 30 + 9 + packedSize);
        EXPECT_EQ(c.method == 8 ? Inflate(data, c.content.size()) : data, c.content);
    }
}

// 0xCBF43926 is the well-known CRC-32 check value for these nine digits. The length is given
// explicitly to leave out the terminating zero. Feeding 4 and then 5 bytes must give the same
// value, as callers that chain pieces rely on it.
TEST(PackZipWriter, Crc32IsTheZipOne) {
    const uint8_t text[] = "123456789";
    EXPECT_EQ(Crc32Update(0, text, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(Crc32Update(0, text, 4), text + 4, 5), 0xCBF43926u);
}

}  // namespace
}  // namespace sfx::pack
