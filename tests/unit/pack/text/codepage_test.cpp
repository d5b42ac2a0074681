/*
 * Checks the conversions between UTF-8 and Windows code page 1252, and the two helpers that work
 * on such names, one for showing and one for folding case. Text that the code page cannot carry
 * must be refused with an error, not replaced. The tables give raw bytes as hex escapes, so the
 * encoding of the source file does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "pack/text/codepage.h"

namespace sfx::pack {
namespace {

TEST(PackCodePage, ConvertsWhatTheCodePageCarriesAndRefusesTheRest) {
    struct Case {
        const char* utf8;
        CodePage codePage;
        bool ok;
        const char* bytes;  // expected output, or a word of the error
    } cases[] = {
        {"setup.exe /q", CodePage::Ascii, true, "setup.exe /q"},
        {"", CodePage::Ascii, true, ""},
        {"caf\xC3\xA9", CodePage::Ascii, false, "code page 1252 can"},
        {"caf\xC3\xA9", CodePage::Windows1252, true, "caf\xE9"},
        {"\xE2\x82\xAC 5", CodePage::Windows1252, true, "\x80 5"},       // euro sign
        {"\xC5\xA0koda", CodePage::Windows1252, true, "\x8Akoda"},       // S caron
        {"\xC3\xBF", CodePage::Windows1252, true, "\xFF"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", CodePage::Windows1252, false, "U+65E5"},  // CJK
        {"\xC2\x81", CodePage::Windows1252, false, "U+0081"},            // undefined in 1252
        {"\xE9t\xE9", CodePage::Windows1252, false, "not valid UTF-8"},  // Latin-1, not UTF-8
        {"\xC0\xAF", CodePage::Windows1252, false, "not valid UTF-8"},   // overlong slash
        {"\xED\xA0\x80", CodePage::Windows1252, false, "not valid UTF-8"},  // surrogate
        {"abc\xC3", CodePage::Windows1252, false, "not valid UTF-8"},    // cut short
    };
    for (const Case& c : cases) {
        std::string out, error;
        const bool ok = Utf8ToCodePage(c.utf8, c.codePage, "the text", &out, &error);
        ASSERT_EQ(ok, c.ok) << c.utf8 << ": " << error;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes);
        } else {
            // The caller's label for the text must open the message.
            EXPECT_EQ(error.rfind("the text ", 0), 0u) << error;
            EXPECT_NE(error.find(c.bytes), std::string::npos) << error;
        }
    }
}

TEST(PackCodePage, EveryDefined1252ByteRoundTripsThroughUtf8) {
    // Starts at 1, so the zero byte is not covered.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ToUtf8(byte);
        std::string back, error;
        // Code page 1252 assigns no character to these five bytes. Cp1252ToUtf8 still accepts
        // them, but the way back must fail.
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(Utf8ToCodePage(utf8, CodePage::Windows1252, "the text", &back, &error), !undefined) << b;
        if (!undefined) {
            EXPECT_EQ(back, byte) << b;
        }
    }
}

TEST(PackCodePage, PrintableNameEscapesControlsAndBrokenBytes) {
    EXPECT_EQ(PrintableName("BIN\\a.dll"), "BIN\\a.dll");
    EXPECT_EQ(PrintableName("caf\xC3\xA9"), "caf\xC3\xA9");
    // Just the escape byte is replaced; the printable "[2J" after it stays.
    EXPECT_EQ(PrintableName("a\x1B[2Jb"), "a\\x1B[2Jb");
    EXPECT_EQ(PrintableName("x\xFFy"), "x\\xFFy");
    // In UTF-8 this control takes two bytes, yet it is shown as one code.
    EXPECT_EQ(PrintableName(Cp1252ToUtf8("\x81")), "\\x81");
}

TEST(PackCodePage, FoldCaseMatchesWindowsForLatinLetters) {
    EXPECT_EQ(FoldCase1252("Setup.Exe"), "SETUP.EXE");
    EXPECT_EQ(FoldCase1252("caf\xE9"), "CAF\xC9");
    // Taking 0x20 off, as for ASCII, would be wrong here: 0xFF would become 0xDF, the sharp s,
    // instead of 0x9F.
    EXPECT_EQ(FoldCase1252("\x9A\xFF"), "\x8A\x9F");
    EXPECT_EQ(FoldCase1252("\xF7\xDF"), "\xF7\xDF");  // division sign and sharp s stay
}

}  // namespace
}  // namespace sfx::pack
