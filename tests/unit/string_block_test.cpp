/*
 * Writes blocks of sixteen strings, each a 16-bit length followed by its UTF-16 units, and looks
 * the strings up again by id. The first test checks the text found in a whole block, the second
 * what a block cut at each possible length still yields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/string_block.h"

namespace sfx {
namespace {

// Joins the units byte by byte, low byte first, so it needs neither alignment nor a little-endian
// host.
std::u16string UnitsAt(const std::vector<uint8_t>& block, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units; ++i) {
        text += static_cast<char16_t>(block[offset + 2 * i] | (block[offset + 2 * i + 1] << 8));
    }
    return text;
}

TEST(StringBlock, EveryStringIsFoundWhereItWasWritten) {
    std::u16string strings[kStringsPerBlock];
    strings[1] = u"Korvane self-extracting EXE";
    strings[5] = u"Die Zieldatei %s konnte nicht ge\u00F6ffnet werden.";
    strings[15] = u"last";
    const std::vector<uint8_t> block = WriteStringBlock(strings);
    // 16 lengths and the units of the three strings.
    EXPECT_EQ(block.size(), 2 * (16 + strings[1].size() + strings[5].size() + 4));
    for (unsigned id = 16; id < 32; ++id) {
        // Starts at 99 so that an empty string has to set the count to 0.
        size_t offset = 0, units = 99;
        ASSERT_TRUE(FindStringInBlock(block.data(), block.size(), id, &offset, &units)) << id;
        EXPECT_EQ(UnitsAt(block, offset, units), strings[id % 16]) << id;
    }
    // Blocks count from 1, so id 16 opens block 2 at index 0.
    EXPECT_EQ(StringBlockOf(1), 1);
    EXPECT_EQ(StringBlockOf(15), 1);
    EXPECT_EQ(StringBlockOf(16), 2);
}

// A block cut anywhere finds the strings that lie wholly before the cut, and
// no other.
TEST(StringBlock, ACutBlockFindsNothingPastTheCut) {
    std::u16string strings[kStringsPerBlock];
    for (size_t i = 0; i < kStringsPerBlock; ++i) strings[i] = std::u16string(i, u'x');
    const std::vector<uint8_t> block = WriteStringBlock(strings);
    for (size_t size = 0; size < block.size(); ++size) {
        const std::vector<uint8_t> cut(block.begin(), block.begin() + size);
        size_t end = 0;  // where string i ends in the whole block
        for (unsigned i = 0; i < kStringsPerBlock; ++i) {
            // String i takes a length and i units. String 3 ends at 2 + 4 + 6 + 8 = 20, so a cut
            // at 19 bytes must miss it.
            end += 2 + 2 * i;
            size_t offset = 0, units = 0;
            const bool found = FindStringInBlock(cut.data(), cut.size(), i, &offset, &units);
            EXPECT_EQ(found, end <= size) << size << " " << i;
            if (found) EXPECT_EQ(units, i);
        }
    }
    size_t offset = 0, units = 0;
    EXPECT_FALSE(FindStringInBlock(nullptr, 0, 1, &offset, &units));
}

}  // namespace
}  // namespace sfx
