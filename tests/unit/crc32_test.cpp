// The CRC-32 against zlib's, by every method this CPU offers: every short
// length at every alignment, longer lengths around the folding steps, and
// chaining, also from one method to another.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "support/test_data.h"
#include "zip/crc32.h"

namespace sfx {
namespace {

constexpr size_t kLargest = 1u << 20;
constexpr size_t kAlignments = 16;

uint32_t ZlibCrc(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

// The methods this CPU offers; the others would only repeat the best one.
std::vector<Crc32Method> Methods() {
    std::vector<Crc32Method> methods;
    for (Crc32Method m : {Crc32Method::Tables, Crc32Method::Clmul, Crc32Method::WideClmul}) {
        if (m <= Crc32BestMethod()) methods.push_back(m);
    }
    return methods;
}

const char* Name(Crc32Method m) {
    switch (m) {
        case Crc32Method::Tables: return "tables";
        case Crc32Method::Clmul: return "clmul";
        case Crc32Method::WideClmul: return "wide clmul";
    }
    return "?";
}

// Pseudo-random bytes, the same on every run, with room for every start
// alignment in front of the largest length.
class Crc32Test : public ::testing::Test {
protected:
    void SetUp() override {
        buffer = test::RandomContent(kLargest + kAlignments + 64, 0x9E3779B9);
    }

    // Checks every method at every start alignment.
    void ExpectMatchesZlib(size_t length) {
        for (size_t align = 0; align < kAlignments; ++align) {
            const uint8_t* p = buffer.data() + align;
            const uint32_t expected = ZlibCrc(0, p, length);
            ASSERT_EQ(Crc32Update(0, p, length), expected) << "length " << length << ", alignment " << align;
            for (Crc32Method m : Methods()) {
                ASSERT_EQ(Crc32UpdateWith(m, 0, p, length), expected)
                    << Name(m) << ", length " << length << ", alignment " << align;
            }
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
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(Crc32Update(0, p, n), c.crc) << '"' << c.text << '"';
        EXPECT_EQ(Crc32UpdateWith(Crc32Method::Tables, 0, p, n), c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32, NothingLeavesTheValueAsItIs) {
    for (uint32_t crc : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Crc32Update(crc, nullptr, 0), crc);
        for (Crc32Method m : Methods()) EXPECT_EQ(Crc32UpdateWith(m, crc, nullptr, 0), crc) << Name(m);
    }
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// The CPUID checks agree with the compiler's own detection (which the stub
// cannot use, but a test program can). Otherwise a folding path could go
// untested here without notice.
TEST(Crc32, BestMethodIsWhatTheCpuHas) {
    __builtin_cpu_init();
    Crc32Method expected = Crc32Method::Tables;
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2")) expected = Crc32Method::Clmul;
#if defined(__x86_64__)
    const bool wide = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
    if (expected == Crc32Method::Clmul && wide) expected = Crc32Method::WideClmul;
#endif
    EXPECT_EQ(Crc32BestMethod(), expected);
}
#endif

TEST_F(Crc32Test, EveryShortLengthAtEveryAlignment) {
    for (size_t length = 0; length <= 300; ++length) ExpectMatchesZlib(length);
}

// Around the 16-, 64- and 128-byte steps of the folding and across blocks of
// the reader, up to a megabyte.
TEST_F(Crc32Test, LongLengthsAtEveryAlignment) {
    for (size_t length : {size_t{383}, size_t{384}, size_t{400}, size_t{1023}, size_t{1024}, size_t{1025},
                          size_t{4095}, size_t{4096}, size_t{4097}, size_t{8191}, size_t{65536 + 7},
                          size_t{1} << 19, kLargest}) {
        ExpectMatchesZlib(length);
    }
}

// The CRC is affine in the message bits: right on the zero message and on
// every message with a single bit set, it is right on every message of that
// length. Lengths on both sides of the folding thresholds.
TEST(Crc32, EverySingleBitMessage) {
    for (Crc32Method method : Methods()) {
        for (size_t length : {63, 64, 80, 128, 200, 256, 300}) {
            std::vector<uint8_t> m(length, 0);
            ASSERT_EQ(Crc32UpdateWith(method, 0, m.data(), length), ZlibCrc(0, m.data(), length)) << length;
            for (size_t bit = 0; bit < length * 8; ++bit) {
                m[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
                ASSERT_EQ(Crc32UpdateWith(method, 0, m.data(), length), ZlibCrc(0, m.data(), length))
                    << Name(method) << ", length " << length << ", bit " << bit;
                m[bit / 8] = 0;
            }
        }
    }
}

// Continuing from any value, as zlib does.
TEST_F(Crc32Test, ContinuesFromAnyValue) {
    for (Crc32Method m : Methods()) {
        for (uint32_t crc : {1u, 0x12345678u, 0xCBF43926u, 0xFFFFFFFFu}) {
            for (size_t length : {0, 1, 15, 64, 100, 256, 4096}) {
                EXPECT_EQ(Crc32UpdateWith(m, crc, buffer.data(), length), ZlibCrc(crc, buffer.data(), length))
                    << Name(m) << " from " << crc << ", length " << length;
            }
        }
    }
}

// A buffer split in two at every point, each part taken by any method.
TEST_F(Crc32Test, ChainedAtEverySplitPoint) {
    const size_t length = 1000;
    const uint32_t whole = ZlibCrc(0, buffer.data(), length);
    const uint8_t* p = buffer.data();
    for (Crc32Method first : Methods()) {
        for (Crc32Method second : Methods()) {
            for (size_t split = 0; split <= length; ++split) {
                const uint32_t head = Crc32UpdateWith(first, 0, p, split);
                ASSERT_EQ(Crc32UpdateWith(second, head, p + split, length - split), whole)
                    << Name(first) << " then " << Name(second) << ", split at " << split;
            }
        }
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
