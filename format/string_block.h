// A block of the string table (resource type 6): block n holds the strings
// 16 * (n - 1) to 16 * (n - 1) + 15, each as a 16-bit little-endian length in
// UTF-16 units followed by that many units, without terminator; a missing
// string has length 0. The stub reads its texts from a block of the language
// it chose; the packer writes the blocks of every language it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

constexpr size_t kStringsPerBlock = 16;

// The block that holds string id.
inline uint16_t StringBlockOf(unsigned id) { return static_cast<uint16_t>(id / kStringsPerBlock + 1); }

// Finds string id in its block (size bytes): the byte offset of its first
// unit and its length in units. False when the block ends before the string
// does.
bool FindStringInBlock(const uint8_t* block, size_t size, unsigned id, size_t* offset,
                       size_t* units);

// A whole block from its 16 strings, in order (each at most 65535 units;
// callers check their texts far below that). Inline, so that the stub, which
// only reads blocks, links no container code.
inline std::vector<uint8_t> WriteStringBlock(const std::u16string (&strings)[kStringsPerBlock]) {
    std::vector<uint8_t> out;
    for (const std::u16string& text : strings) {
        const size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        for (size_t i = 0; i < length; ++i) {
            out.push_back(static_cast<uint8_t>(text[i]));
            out.push_back(static_cast<uint8_t>(text[i] >> 8));
        }
    }
    return out;
}

}  // namespace sfx
