#include "pack/text/utf16.h"

#include <cstdint>

namespace sfx::pack {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

// The code point of the UTF-8 sequence at *i (moved past it); U+FFFD for a
// byte that starts no valid sequence (overlong forms, surrogates and values
// past U+10FFFF included), which is then passed over alone.
uint32_t NextCodePoint(const std::string& text, size_t* i) {
    const auto lead = static_cast<unsigned char>(text[*i]);
    size_t n = 0;
    uint32_t cp = 0, min = 0;
    if (lead < 0x80) {
        ++*i;
        return lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        n = 1, cp = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        n = 2, cp = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        n = 3, cp = lead & 0x07u, min = 0x10000;
    } else {
        ++*i;
        return kReplacement;
    }
    if (text.size() - *i <= n) {  // the sequence runs past the end
        ++*i;
        return kReplacement;
    }
    for (size_t k = 1; k <= n; ++k) {
        const auto c = static_cast<unsigned char>(text[*i + k]);
        if ((c & 0xC0) != 0x80) {
            ++*i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        ++*i;
        return kReplacement;
    }
    *i += n + 1;
    return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, &i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
            cp = kReplacement;  // a surrogate without its other half
        }
        AppendUtf8(cp, &out);
    }
    return out;
}

}  // namespace sfx::pack
