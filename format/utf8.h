// UTF-8 decoding and encoding: the one decoder behind the packer's code page
// conversions, its UTF-16 texts and the texts file's checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sfx {

// Decodes the UTF-8 sequence at text[*i] (*i < text.size()): true with the
// code point in *cp and *i moved past the sequence; false, *i unmoved, for a
// byte that starts no well-formed sequence (a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, a sequence cut short).
bool DecodeUtf8(const std::string& text, size_t* i, uint32_t* cp);

// Appends cp (at most U+10FFFF, no surrogate) in UTF-8 or UTF-16.
void AppendUtf8(uint32_t cp, std::string* out);
void AppendUtf16(uint32_t cp, std::u16string* out);

}  // namespace sfx
