/*
 * Converts text between UTF-8 and UTF-16 without ever failing: what cannot be decoded becomes
 * U+FFFD, and the conversion goes on behind it.
 */
#include "pack/text/utf16.h"

#include <cstdint>

#include "format/utf8.h"

namespace sfx::pack {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        // A byte that starts no valid sequence is passed over alone.
        if (!DecodeUtf8(text, &i, &cp)) {
            cp = kReplacement;
            ++i;
        }
        AppendUtf16(cp, &out);
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Joins both halves, each carrying 10 bits, and steps over the second. D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = U+1F600. The bounds test above keeps a high surrogate at
            // the end of the text from reading past it.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            cp = kReplacement;  // a surrogate without its other half
        }
        AppendUtf8(cp, &out);
    }
    return out;
}

}  // namespace sfx::pack
