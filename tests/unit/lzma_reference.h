// liblzma's raw LZMA2 coder (optionally with the x86 filter) as the reference
// for the stub's decoder, and content shaped like x86 code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx::test {

using Bytes = std::vector<uint8_t>;

struct ReferenceChain {
    uint8_t dictionary_byte = 16;  // LZMA2's dictionary byte
    bool x86 = false;
    uint32_t preset = 6;
};

// The dictionary size liblzma is told for a dictionary byte.
uint32_t ReferenceDictionarySize(uint8_t dictionary_byte);

// Raw LZMA2 of data (x86 filter first when asked).
Bytes ReferenceEncode(const Bytes& data, const ReferenceChain& chain);

// liblzma's verdict on a whole raw stream: true and the output when it ends
// cleanly at its last byte, false otherwise. out_limit bounds the output.
bool ReferenceDecode(const uint8_t* data, size_t size, const ReferenceChain& chain, Bytes* out,
                     size_t out_limit = size_t(64) << 20);

// Machine-code-like bytes: filler instructions with many near CALLs and JMPs
// to a few recurring targets, the same for the same seed.
Bytes X86LikeContent(size_t size, uint32_t seed);

}  // namespace sfx::test
