/*
 * DecodeUtf8 takes the sequence's length from its lead byte, gathers six bits from each
 * continuation byte, and writes its outputs only once the whole value has passed. AppendUtf8 and
 * AppendUtf16 go the other way and leave checking cp to the caller.
 */
#include "format/utf8.h"

namespace sfx {

bool DecodeUtf8(const std::string& text, size_t* i, uint32_t* cp) {
    const auto lead = static_cast<uint8_t>(text[*i]);
    size_t extra = 0;
    uint32_t value = 0, min = 0;
    if (lead < 0x80) {
        *cp = lead;
        ++*i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // min is the smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        extra = 1, value = lead & 0x1Fu, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0Fu, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07u, min = 0x10000;
    } else {
        return false;
    }
    // The lead and extra more bytes must remain, so the loop cannot read past the end.
    if (text.size() - *i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(text[*i + k]);
        if ((b & 0xC0) != 0x80) return false;
        value = (value << 6) | (b & 0x3Fu);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *cp = value;
    *i += extra + 1;
    return true;
}

void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(uint32_t cp, std::u16string* out) {
    // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        *out += static_cast<char16_t>(0xD800 + (cp >> 10));
        *out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        *out += static_cast<char16_t>(cp);
    }
}

}  // namespace sfx
