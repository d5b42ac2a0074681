// UTF-8 and UTF-16: every input converts, what is not valid to U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "pack/text/utf16.h"

namespace sfx::pack {
namespace {

// The two directions have separate tables because the replaced inputs do not convert back to what
// they were.
TEST(PackUtf16, ConvertsBothWaysAndReplacesWhatIsNotValid) {
    // Each lone surrogate becomes one U+FFFD, and the text around it is kept. The literal is split
    // before "b" because b is a hex digit and would be read as part of the escape.
    const struct {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    } toUtf8[] = {
        {"ASCII", u"Company", "Company"},
        {"U+0143, not narrowed", u"\u0143", "\xC5\x83"},
        {"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
         "a\xEF\xBF\xBD" "b"},
        {"a lone low surrogate", std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
        {"a high one at the end", std::u16string(1, char16_t(0xDBFF)), "\xEF\xBF\xBD"},
    };
    for (const auto& c : toUtf8) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;

    // In these rows each byte that is not part of a valid sequence gives its own U+FFFD: the cut
    // E2 82 gives two, the encoded surrogate ED A0 80 three.
    const struct {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } toUtf16[] = {
        {"U+00E9", "caf\xC3\xA9", u"caf\u00E9"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"a stray continuation byte", "a\x80" "b", u"a\xFFFD" "b"},
        {"an overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"a cut sequence", "\xE2\x82", u"\xFFFD\xFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
    };
    for (const auto& c : toUtf16) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
}

}  // namespace
}  // namespace sfx::pack
