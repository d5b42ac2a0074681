/*
 * Reads and writes a short list of language ids and picks one of them for a user's language. The
 * list's order carries meaning: it settles ties between related languages and supplies the
 * fallback, so reading and writing must preserve it. The parser is held to an exact size and to
 * distinct, nonzero ids.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/language_order.h"

namespace sfx {
namespace {

TEST(LanguageOrder, ReadsOnlyTheExactLayout) {
    // A 16-bit count comes first, then that many 16-bit ids, low byte first. So {1, 0, 0x13, 0x04}
    // is one id, 0x0413, in 2 + 2 * 1 = 4 bytes; a fifth byte is refused just as a missing one is.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"one language", {1, 0, 0x13, 0x04}, true},
        {"three languages", {3, 0, 0x07, 0x04, 0x09, 0x04, 0x13, 0x04}, true},
        {"empty", {}, false},
        {"count only", {1, 0}, false},
        {"count zero", {0, 0}, false},
        {"bytes behind the list", {1, 0, 0x13, 0x04, 0}, false},
        {"list cut short", {2, 0, 0x13, 0x04}, false},
        {"a zero id", {2, 0, 0x13, 0x04, 0, 0}, false},
        {"an id twice", {2, 0, 0x13, 0x04, 0x13, 0x04}, false},
        {"count past the most", {17, 0}, false},
    };
    for (const Case& c : cases) {
        LanguageOrder order;
        // An empty vector may give a null pointer, so size 0 has to be refused before anything is
        // read.
        EXPECT_EQ(ParseLanguageOrder(c.bytes.data(), c.bytes.size(), &order), c.ok) << c.name;
        // A refused list must leave no ids to choose from, even when the fault lies behind a good
        // id.
        if (!c.ok) EXPECT_EQ(order.Count, 0u) << c.name;
    }
}

TEST(LanguageOrder, WritesWhatItReads) {
    LanguageOrder order;
    order.Count = kMaxLanguages;
    // The ids run up from 0x401, because the parser would refuse a zero or a repeated one. The
    // first is stored as 0x01, 0x04.
    for (size_t i = 0; i < kMaxLanguages; ++i) order.Ids[i] = static_cast<uint16_t>(0x400 + i + 1);
    uint8_t bytes[kMaxLanguageOrderSize];
    const size_t size = WriteLanguageOrder(order, bytes);
    ASSERT_EQ(size, kMaxLanguageOrderSize);
    EXPECT_EQ(bytes[0], kMaxLanguages);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0x01);
    EXPECT_EQ(bytes[3], 0x04);
    LanguageOrder back;
    ASSERT_TRUE(ParseLanguageOrder(bytes, size, &back));
    ASSERT_EQ(back.Count, order.Count);
    for (size_t i = 0; i < order.Count; ++i) EXPECT_EQ(back.Ids[i], order.Ids[i]);
}

// The fallback is the first language given, never the loader's choice (which
// would be English on Windows when English is among them).
TEST(LanguageOrder, ChoosesExactThenPrimaryThenTheFirst) {
    const uint16_t dutch = 0x0413, german = 0x0407, english = 0x0409, french = 0x040C,
                   spanish = 0x0C0A;
    // The low ten bits of an id are its primary language: 0x0813 and 0x0413 both give 0x13, so
    // Belgian Dutch finds Dutch. An exact match wins even when a related id stands earlier in the
    // list.
    struct Case {
        const char* name;
        std::vector<uint16_t> ids;
        uint16_t user;
        uint16_t chosen;
    } cases[] = {
        {"exact", {german, english, dutch}, dutch, dutch},
        {"exact before the primary match", {0x0807, german}, german, german},
        {"Austrian German gets German", {english, german}, 0x0C07, german},
        {"Belgian Dutch gets Dutch", {german, dutch}, 0x0813, dutch},
        {"British English gets English", {german, english}, 0x0809, english},
        {"traditional Spanish gets Spanish", {english, spanish}, 0x040A, spanish},
        {"first of two of the same primary language", {english, 0x0807, german}, 0x0C07, 0x0807},
        {"Italian gets the first, not English", {german, english}, 0x0410, german},
        {"Japanese gets the first", {french, english}, 0x0411, french},
        {"a neutral user language gets the first", {dutch, english}, 0x0000, dutch},
        {"one language", {dutch}, english, dutch},
    };
    for (const Case& c : cases) {
        LanguageOrder order;
        // Filling starts at index 0 only because a new LanguageOrder has a Count of zero.
        for (uint16_t id : c.ids) order.Ids[order.Count++] = id;
        EXPECT_EQ(ChooseLanguage(order, c.user), c.chosen) << c.name;
    }
}

}  // namespace
}  // namespace sfx
