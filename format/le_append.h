// Little-endian numbers and UTF-16 text appended to a block being built in
// memory, as the resource formats hold them (version information, dialog
// templates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

inline void AppendLE16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLE32(std::vector<uint8_t>* out, uint32_t v) {
    AppendLE16(out, static_cast<uint16_t>(v));
    AppendLE16(out, static_cast<uint16_t>(v >> 16));
}

// The text's units, then a zero unit.
inline void AppendUtf16z(std::vector<uint8_t>* out, const std::u16string& text) {
    for (char16_t unit : text) AppendLE16(out, static_cast<uint16_t>(unit));
    AppendLE16(out, 0);
}

}  // namespace sfx
