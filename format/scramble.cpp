/*
 * Scrambles and descrambles a buffer in place, each byte with two entries of an 8-byte table and a
 * rotation, all picked by its index modulo 8. The two functions must keep the same table, k and r,
 * or stored names no longer read back.
 */
#include "format/scramble.h"

namespace sfx {

const uint8_t DescrambleTable[8] = {0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x7B, 0x2D, 0xB4};

namespace {

uint8_t RotateRight(uint8_t v, int bits) {
    bits &= 7;
    if (bits == 0) return v;
    return static_cast<uint8_t>((v >> bits) | (v << (8 - bits)));
}

uint8_t RotateLeft(uint8_t v, int bits) {
    bits &= 7;
    if (bits == 0) return v;
    return static_cast<uint8_t>((v << bits) | (v >> (8 - bits)));
}

}  // namespace

void Descramble(uint8_t* buf, int32_t len) {
    for (int32_t i = 0; i < len; ++i) {
        const int k = i % 8;
        const int r = 7 - k;
        uint8_t v = static_cast<uint8_t>(buf[i] ^ DescrambleTable[r]);
        v = RotateRight(v, r);
        buf[i] = static_cast<uint8_t>(v ^ DescrambleTable[k]);
    }
}

void Scramble(uint8_t* buf, int32_t len) {
    for (int32_t i = 0; i < len; ++i) {
        const int k = i % 8;
        const int r = 7 - k;
        // Undoes Descramble from its last step to its first: entry k, the rotation, then entry r.
        // At index 10, k is 2 and r is 5.
        uint8_t v = static_cast<uint8_t>(buf[i] ^ DescrambleTable[k]);
        v = RotateLeft(v, r);
        buf[i] = static_cast<uint8_t>(v ^ DescrambleTable[r]);
    }
}

}  // namespace sfx
