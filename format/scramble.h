// Byte-wise scrambling of the configuration block's text fields and of the
// payload record names. Each field is scrambled on its own, its index
// restarting at 0.
#pragma once

#include <cstdint>

namespace sfx {

extern const uint8_t DescrambleTable[8];

// Descrambles len bytes of buf in place; a length of 0 or less changes nothing.
void Descramble(uint8_t* buf, int32_t len);

// The exact inverse of Descramble, used by the packer.
void Scramble(uint8_t* buf, int32_t len);

}  // namespace sfx
