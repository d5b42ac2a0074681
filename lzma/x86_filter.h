// The decoding side of the x86 branch-call filter: the packer turned the
// relative targets of CALL (E8) and JMP (E9) into absolute ones so that
// repeated calls look alike to LZMA; this turns them back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {
namespace lzma {

struct X86State {
    uint32_t pos = 0;                          // stream offset of data[0]
    uint32_t last_opcode = 0u - 5;             // stream offset of the last E8/E9 seen
    uint32_t recent = 0;                       // which of the bytes before it were E8/E9 too
};

// Decodes the branches that start in data[0..size) in place and returns how
// many leading bytes are final (an instruction needs 5 bytes, so up to 4 may
// not be): the caller hands the others in again at the front of the next
// call, or passes them out unchanged at the end of the stream.
size_t X86Decode(X86State* state, uint8_t* data, size_t size);

}  // namespace lzma
}  // namespace sfx
