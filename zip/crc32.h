// The CRC-32 of the ZIP format: reflected polynomial 0xEDB88320, register
// preset to all ones, result complemented.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// Continues crc over size bytes at data and returns the new value. The CRC-32
// of nothing is 0, and chaining works: Crc32Update(Crc32Update(0, a, n), b, m)
// is the CRC-32 of a followed by b. data may be null only when size is 0; the
// result is then crc unchanged. Takes the best method of this CPU.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size);

// The ways of computing it. Short inputs and the last bytes of long ones
// always go through the tables (built at the first call).
enum class Crc32Method {
    Tables,     // slice-by-4 tables only
    Clmul,      // x86: 64-byte blocks by carry-less multiplication (PCLMULQDQ)
    WideClmul,  // x86-64: 128-byte blocks by 256-bit carry-less multiplication
                // (VPCLMULQDQ with AVX2)
};

// The best method this CPU and system offer, found with CPUID at the first
// call.
Crc32Method Crc32BestMethod();

// Crc32Update by the given method, or by the best one available where this
// CPU does not offer it. Lets the methods be compared.
uint32_t Crc32UpdateWith(Crc32Method method, uint32_t crc, const uint8_t* data, size_t size);

}  // namespace sfx
