/*
 * Checks the four-byte form of a code page number in both directions: a table of byte strings goes
 * through ParseNameCodePage, then EncodeNameCodePage's output is parsed back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/name_code_page.h"

namespace sfx {
namespace {

TEST(NameCodePage, ReadsFourBytesNamingACodePageAndNothingElse) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t codePage;
    };
    // The bytes are little-endian: E4 04 00 00 is 0x04E4, 1252. The accepted rows reach from 4 to
    // 65535, with refused neighbours at 3 and 65536.
    const Case cases[] = {
        {{0xE4, 0x04, 0, 0}, true, 1252},
        {{0xE3, 0x04, 0, 0}, true, 1251},
        {{0xE9, 0xFD, 0, 0}, true, 65001},  // UTF-8
        {{0xFF, 0xFF, 0, 0}, true, 65535},
        {{4, 0, 0, 0}, true, 4},
        // CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP name the system's.
        {{0, 0, 0, 0}, false, 0},
        {{3, 0, 0, 0}, false, 0},
        {{0, 0, 1, 0}, false, 0},  // 65536
        {{0xE4, 0x04, 0, 0x80}, false, 0},
        {{0xE4, 0x04, 0}, false, 0},           // short
        {{0xE4, 0x04, 0, 0, 0}, false, 0},     // long
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 7, so a refused parse that wrote to its output would show.
        uint32_t codePage = 7;
        EXPECT_EQ(ParseNameCodePage(c.bytes.data(), c.bytes.size(), &codePage), c.ok)
            << c.bytes.size();
        EXPECT_EQ(codePage, c.ok ? c.codePage : 7u);
    }
    // A null pointer must be refused even when the length is right.
    EXPECT_FALSE(ParseNameCodePage(nullptr, 4, nullptr));
}

TEST(NameCodePage, EncodedBytesParseBack) {
    // Includes both ends of the accepted range.
    for (uint32_t codePage : {4u, 437u, 932u, 1252u, 65001u, 65535u}) {
        uint8_t bytes[kNameCodePageResourceSize];
        EncodeNameCodePage(codePage, bytes);
        uint32_t back = 0;
        ASSERT_TRUE(ParseNameCodePage(bytes, sizeof(bytes), &back));
        EXPECT_EQ(back, codePage);
    }
}

}  // namespace
}  // namespace sfx
