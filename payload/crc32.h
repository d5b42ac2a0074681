// The CRC-32 of the ZIP format: reflected polynomial 0xEDB88320, register
// preset to all ones, result complemented.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// Continues crc over size bytes at data and returns the new value. The CRC-32
// of nothing is 0, and chaining works: Crc32Update(Crc32Update(0, a, n), b, m)
// is the CRC-32 of a followed by b. data may be null only when size is 0; the
// result is then crc unchanged.
//
// On x86 CPUs with carry-less multiplication (PCLMULQDQ, detected at the first
// call) long inputs are folded 64 bytes at a time; everything else goes
// through tables that are built at the first call.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size);

// The same value by the tables alone, whatever the CPU offers; lets the two
// ways be compared.
uint32_t Crc32UpdatePortable(uint32_t crc, const uint8_t* data, size_t size);

// Whether Crc32Update takes the carry-less multiplication path on this CPU.
bool Crc32UsesClmul();

}  // namespace sfx
