/*
 * Checks Scramble and Descramble against each other and against fixed bytes. The round trips alone
 * would still pass if both directions changed alike; the fixed pairs would not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/scramble.h"

namespace sfx {
namespace {

TEST(Scramble, InverseRoundTripsEveryByteAtEveryIndex) {
    for (int index = 0; index < 16; ++index) {
        for (int value = 0; value < 256; ++value) {
            // The buffer ends at the byte under test, and 16 indexes cover the eight-byte period
            // twice.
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
            Descramble(buf, 8);
            // 256 inputs without a repeated output use every byte value once, so no two stored
            // bytes decode to the same one.
            ASSERT_FALSE(seen[buf[k]]);
            seen[buf[k]] = true;
        }
    }
}

TEST(Scramble, LengthZeroOrNegativeChangesNothing) {
    uint8_t buf[4] = {1, 2, 3, 4};
    Descramble(buf, 0);
    // The length is signed; taken as unsigned, -5 would run far beyond the four bytes.
    Descramble(buf, -5);
    Scramble(buf, 0);
    EXPECT_EQ(0, std::memcmp(buf, "\x01\x02\x03\x04", 4));
}

// A known pair: what the packer writes for a name, and back. The scrambling
// runs in periods of eight bytes, so equal plain bytes eight apart are
// stored equal.
TEST(Scramble, KnownPairAndRoundTrip) {
    const uint8_t plain[] = {'S', 'E', 'T', 'U', 'P', '.', 'E', 'X', 'E', '\\', 'a'};
    const uint8_t stored[] = {0x30, 0x73, 0x23, 0x44, 0x82, 0xC3, 0xEC, 0xB6, 0x3B, 0x35, 0x85};
    uint8_t buf[sizeof(plain)];
    std::memcpy(buf, plain, sizeof(plain));
    Scramble(buf, sizeof(buf));
    // The result depends on position: 'E' becomes 0x73 at index 1 but 0xEC at index 6.
    EXPECT_EQ(0, std::memcmp(buf, stored, sizeof(stored)));
    Descramble(buf, sizeof(buf));
    EXPECT_EQ(0, std::memcmp(buf, plain, sizeof(plain)));

    // Nine bytes reach one into the second period, where 0x99 from index 0 returns.
    uint8_t zeros[9] = {};
    Scramble(zeros, sizeof(zeros));
    const uint8_t storedZeros[] = {0x99, 0x22, 0xA9, 0x11, 0x00, 0x7B, 0x66, 0xEE, 0x99};
    EXPECT_EQ(0, std::memcmp(zeros, storedZeros, sizeof(zeros)));
}

}  // namespace
}  // namespace sfx
