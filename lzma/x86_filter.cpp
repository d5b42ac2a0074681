#include "lzma/x86_filter.h"

namespace sfx {
namespace lzma {

namespace {

// The top byte of a near branch's displacement: 0x00 or 0xFF.
bool IsNearTop(uint32_t byte) { return byte == 0 || byte == 0xFF; }

}  // namespace

size_t X86Decode(X86State* state, uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    const uint32_t base = state->pos;
    uint32_t recent = state->recent;
    uint32_t last = state->last_opcode;
    if (base - last > 5) {
        last = base - 5;
    }

    size_t i = 0;
    while (i <= size - 5) {
        if ((data[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        const uint32_t here = base + static_cast<uint32_t>(i);
        const uint32_t gap = here - last;
        last = here;
        if (gap > 5) {
            recent = 0;
        } else {
            for (uint32_t k = 0; k < gap; ++k) {
                recent = (recent & 0x77) << 1;
            }
        }

        // Convert unless an opcode byte among the three before this one makes
        // it look like the tail of another instruction. Bits 1-3 of recent
        // mark E8/E9 bytes 1-3 back that were left alone; bits 5-7 mark ones
        // whose last displacement byte was a near top byte.
        const uint32_t back = recent >> 1;
        const bool allowed = back < 0x10 && ((0x17u >> (back & 7)) & 1) != 0;
        uint32_t top = data[i + 4];
        if (!IsNearTop(top) || !allowed) {
            recent |= 1;
            if (IsNearTop(top)) {
                recent |= 0x10;
            }
            ++i;
            continue;
        }

        uint32_t value = static_cast<uint32_t>(data[i + 1]) | (static_cast<uint32_t>(data[i + 2]) << 8) |
                         (static_cast<uint32_t>(data[i + 3]) << 16) | (top << 24);
        uint32_t target;
        for (;;) {
            target = value - (here + 5);
            if (recent == 0) {
                break;
            }
            // The byte that an earlier opcode's displacement would overlap.
            const uint32_t byte_index = back >= 4 ? 3 : (back >= 2 ? 2 : back);
            const uint32_t shift = 32 - byte_index * 8;
            if (!IsNearTop((target >> (shift - 8)) & 0xFF)) {
                break;
            }
            value = target ^ ((1u << shift) - 1);
        }
        target &= 0x01FFFFFF;
        target |= (0u - (target >> 24)) << 24;  // bit 24 spread over the top byte
        data[i + 1] = static_cast<uint8_t>(target);
        data[i + 2] = static_cast<uint8_t>(target >> 8);
        data[i + 3] = static_cast<uint8_t>(target >> 16);
        data[i + 4] = static_cast<uint8_t>(target >> 24);
        i += 5;
        recent = 0;
    }

    state->pos = base + static_cast<uint32_t>(i);
    state->recent = recent;
    state->last_opcode = last;
    return i;
}

}  // namespace lzma
}  // namespace sfx
