// The CRC-32 against zlib's: every short length at every alignment, longer
// lengths around the folding steps, chaining, and the table path against the
// carry-less multiplication path.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "payload/crc32.h"

namespace sfx {
namespace {

constexpr size_t kLargest = 1u << 20;
constexpr size_t kAlignments = 16;

uint32_t ZlibCrc(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

// Pseudo-random bytes, the same on every run, with room for every start
// alignment in front of the largest length.
class Crc32Test : public ::testing::Test {
protected:
    void SetUp() override {
        buffer.resize(kLargest + kAlignments + 64);
        uint32_t s = 0x9E3779B9;
        for (uint8_t& b : buffer) {
            s = s * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(s >> 24);
        }
    }

    // Checks both functions at every start alignment.
    void ExpectMatchesZlib(size_t length) {
        for (size_t align = 0; align < kAlignments; ++align) {
            const uint8_t* p = buffer.data() + align;
            const uint32_t expected = ZlibCrc(0, p, length);
            ASSERT_EQ(Crc32Update(0, p, length), expected) << "length " << length << ", alignment " << align;
            ASSERT_EQ(Crc32UpdatePortable(0, p, length), expected)
                << "length " << length << ", alignment " << align;
        }
    }

    std::vector<uint8_t> buffer;
};

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.text);
        EXPECT_EQ(Crc32Update(0, p, std::strlen(c.text)), c.crc) << '"' << c.text << '"';
        EXPECT_EQ(Crc32UpdatePortable(0, p, std::strlen(c.text)), c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32, NothingLeavesTheValueAsItIs) {
    for (uint32_t crc : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Crc32Update(crc, nullptr, 0), crc);
        EXPECT_EQ(Crc32UpdatePortable(crc, nullptr, 0), crc);
    }
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// The CPUID check agrees with the compiler's own detection (which the stub
// cannot use, but a test program can). Otherwise the folding path would go
// untested here without notice.
TEST(Crc32, FoldingPathChosenWhereTheCpuHasIt) {
    __builtin_cpu_init();
    EXPECT_EQ(Crc32UsesClmul(), __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2"));
}
#endif

TEST_F(Crc32Test, EveryShortLengthAtEveryAlignment) {
    for (size_t length = 0; length <= 300; ++length) ExpectMatchesZlib(length);
}

// Around the 16- and 64-byte steps of the folding and across blocks of the
// reader, up to a megabyte.
TEST_F(Crc32Test, LongLengthsAtEveryAlignment) {
    for (size_t length : {size_t{1023}, size_t{1024}, size_t{1025}, size_t{4095}, size_t{4096}, size_t{4097},
                          size_t{8191}, size_t{65536 + 7}, size_t{1} << 19, kLargest}) {
        ExpectMatchesZlib(length);
    }
}

// The CRC is affine in the message bits: right on the zero message and on
// every message with a single bit set, it is right on every message of that
// length. Lengths on both sides of the folding threshold.
TEST(Crc32, EverySingleBitMessage) {
    for (size_t length : {63, 64, 80, 128, 200}) {
        std::vector<uint8_t> m(length, 0);
        ASSERT_EQ(Crc32Update(0, m.data(), length), ZlibCrc(0, m.data(), length)) << length;
        for (size_t bit = 0; bit < length * 8; ++bit) {
            m[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
            ASSERT_EQ(Crc32Update(0, m.data(), length), ZlibCrc(0, m.data(), length))
                << "length " << length << ", bit " << bit;
            m[bit / 8] = 0;
        }
    }
}

// Continuing from any value, as zlib does.
TEST_F(Crc32Test, ContinuesFromAnyValue) {
    for (uint32_t crc : {1u, 0x12345678u, 0xCBF43926u, 0xFFFFFFFFu}) {
        for (size_t length : {0, 1, 15, 64, 100, 4096}) {
            EXPECT_EQ(Crc32Update(crc, buffer.data(), length), ZlibCrc(crc, buffer.data(), length))
                << "from " << crc << ", length " << length;
            EXPECT_EQ(Crc32UpdatePortable(crc, buffer.data(), length), ZlibCrc(crc, buffer.data(), length))
                << "from " << crc << ", length " << length;
        }
    }
}

// A buffer split in two at every point, each part taken by either path.
TEST_F(Crc32Test, ChainedAtEverySplitPoint) {
    const size_t length = 1000;
    const uint32_t whole = ZlibCrc(0, buffer.data(), length);
    for (size_t split = 0; split <= length; ++split) {
        const uint8_t* p = buffer.data();
        const size_t rest = length - split;
        EXPECT_EQ(Crc32Update(Crc32Update(0, p, split), p + split, rest), whole) << split;
        EXPECT_EQ(Crc32UpdatePortable(Crc32Update(0, p, split), p + split, rest), whole) << split;
        EXPECT_EQ(Crc32Update(Crc32UpdatePortable(0, p, split), p + split, rest), whole) << split;
    }
}

// A megabyte in pieces of uneven sizes, as a reader's blocks come.
TEST_F(Crc32Test, ChainedOverUnevenPieces) {
    const uint32_t whole = ZlibCrc(0, buffer.data(), kLargest);
    uint32_t crc = 0;
    uint32_t s = 7;
    size_t at = 0;
    while (at < kLargest) {
        s = s * 1103515245u + 12345u;
        size_t piece = (s >> 8) % 9000;
        if (piece > kLargest - at) piece = kLargest - at;
        crc = Crc32Update(crc, buffer.data() + at, piece);
        at += piece;
    }
    EXPECT_EQ(crc, whole);
}

}  // namespace
}  // namespace sfx
