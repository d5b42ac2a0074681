/*
 * Converts between UTF-8, UTF-16, ASCII and Windows-1252, folds case in 1252 bytes and makes names
 * printable. The loops over UTF-8 share one pattern: DecodeUtf8 moves i past a character while at
 * keeps its start, for messages and for copying the original bytes. The checked conversions build
 * a local result and hand it over at the end, so a failure leaves *out unchanged and *error set.
 */
#include "pack/text/codepage.h"

#include <cstdint>
#include <cstdio>

#include "format/utf8.h"

namespace sfx::pack {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where 1252 defines none.
constexpr uint16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F equal their code points. The five undefined ones keep their value
// too: 0x81 becomes U+0081, though CodePointTo1252 refuses that code point on the way back.
uint32_t Cp1252ToCodePoint(uint8_t b) {
    if (b >= 0x80 && b < 0xA0 && kHigh1252[b - 0x80] != 0) return kHigh1252[b - 0x80];
    return b;
}

bool CodePointTo1252(uint32_t cp, uint8_t* out) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *out = static_cast<uint8_t>(cp);
        return true;
    }
    // The table is searched backwards, from code point to index: U+20AC stands at index 0 and
    // gives 0x80, U+0178 at index 31 gives 0x9F.
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] != 0 && kHigh1252[i] == cp) {
            *out = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

// digits is a minimum, padded with zeros: with 4, 0xE9 gives 00E9 and 0x1F600 gives 1F600.
std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

// The sentence for utf8 that is not UTF-8 from byte at on.
std::string NotUtf8(const std::string& what, const std::string& utf8, size_t at) {
    // The cast to uint8_t matters where char is signed: without it the byte 0xE9 would print as
    // FFFFFFE9. Positions count from 0.
    return what + " is not valid UTF-8 (byte " + std::to_string(at) + " is 0x" +
           Hex(static_cast<uint8_t>(utf8[at]), 2) + ")";
}


}  // namespace

bool ParseCodePage(const std::string& text, CodePage* codePage) {
    if (text == "ascii" || text == "ASCII") {
        *codePage = CodePage::Ascii;
        return true;
    }
    // Spellings are matched exactly, so CP1252 in capitals is refused, and *codePage then keeps
    // its value.
    if (text == "1252" || text == "cp1252" || text == "windows-1252") {
        *codePage = CodePage::Windows1252;
        return true;
    }
    return false;
}

const char* CodePageName(CodePage codePage) {
    return codePage == CodePage::Ascii ? "ascii" : "1252";
}

bool Utf8ToCodePage(const std::string& utf8, CodePage codePage, const std::string& what,
                    std::string* out, std::string* error) {
    std::string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        uint32_t cp = 0;
        if (!DecodeUtf8(utf8, &i, &cp)) {
            *error = NotUtf8(what, utf8, at);
            return false;
        }
        uint8_t b = 0;
        const bool fits = codePage == CodePage::Ascii ? cp < 0x80 : CodePointTo1252(cp, &b);
        if (!fits) {
            *error = what + " holds the character U+" + Hex(cp, 4) + " (\"" +
                     utf8.substr(at, i - at) + "\"), which code page " + CodePageName(codePage) +
                     " cannot carry";
            // b is free to reuse here, as this path returns. For ASCII, U+00E9 gets the hint
            // because 1252 has it; U+4E00 does not.
            if (codePage == CodePage::Ascii && CodePointTo1252(cp, &b)) {
                *error += "; code page 1252 can";
            }
            return false;
        }
        result += static_cast<char>(codePage == CodePage::Ascii ? cp : b);
    }
    *out = std::move(result);
    return true;
}

bool Utf8ToUtf16Checked(const std::string& utf8, const std::string& what, std::u16string* out,
                        std::string* error) {
    std::u16string result;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        uint32_t cp = 0;
        if (!DecodeUtf8(utf8, &i, &cp)) {
            *error = NotUtf8(what, utf8, at);
            return false;
        }
        AppendUtf16(cp, &result);
    }
    *out = std::move(result);
    return true;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendUtf8(Cp1252ToCodePoint(static_cast<uint8_t>(c)), &out);
    return out;
}

std::string FoldCase1252(const std::string& bytes) {
    std::string out = bytes;
    for (char& ch : out) {
        const auto c = static_cast<uint8_t>(ch);
        // In these ranges a capital lies 0x20 below its small letter: 0xE9 becomes 0xC9. 0xF7 is
        // the division sign, not a letter, and would turn into the multiplication sign 0xD7.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            ch = static_cast<char>(c - 0x20);
        } else if (c == 0x9A || c == 0x9C || c == 0x9E) {
            // These three letters lie 0x10 above their capitals, so 0x9A becomes 0x8A; 0xFF has
            // its capital at 0x9F, out of line with the others.
            ch = static_cast<char>(c - 0x10);
        } else if (c == 0xFF) {
            ch = static_cast<char>(0x9F);
        }
    }
    return out;
}

// The result is for reading, not for turning back into a name: a backslash already in the name is
// copied as it is, so it can look like an escape.
std::string PrintableName(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        uint32_t cp = 0;
        if (!DecodeUtf8(utf8, &i, &cp)) {
            out += "\\x" + Hex(static_cast<uint8_t>(utf8[at]), 2);
            // Steps one byte past the bad one, so decoding starts again right behind it and the
            // rest of the name still shows.
            i = at + 1;
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            // Control characters could drive the terminal, so they are spelled out: an escape
            // character shows as \x1B.
            out += "\\x" + Hex(cp, 2);
        } else if (cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                   (cp >= 0x2066 && cp <= 0x2069)) {
            // Marks and overrides of the text's direction: shown, not obeyed,
            // so that a name cannot read backwards on the terminal.
            out += "\\u" + Hex(cp, 4);
        } else {
            out += utf8.substr(at, i - at);
        }
    }
    return out;
}

}  // namespace sfx::pack
