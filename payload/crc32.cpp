#include "payload/crc32.h"

#include <atomic>

#include "format/le32.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define SFX_CRC32_CLMUL 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define SFX_CRC32_CLMUL 0
#endif

namespace sfx {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;

// Slice-by-4 tables: Table[k][b] is the register after byte b followed by k
// zero bytes. Filled at the first use, so that they take no room in the file
// (zero-initialised storage). Building them twice at once would only write
// the same values twice; a thread reads them only after Ready is set.
uint32_t Table[4][256];
std::atomic<bool> Ready{false};

void BuildTables() {
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (kPolynomial & (0u - (c & 1)));
        Table[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = Table[0][b];
        for (int k = 1; k < 4; ++k) {
            c = Table[0][c & 0xFF] ^ (c >> 8);
            Table[k][b] = c;
        }
    }
    Ready.store(true, std::memory_order_release);
}

// Works on the register (c is the complement of the CRC-32 value).
uint32_t TableUpdate(uint32_t c, const uint8_t* p, size_t n) {
    if (!Ready.load(std::memory_order_acquire)) BuildTables();
    for (; n >= 4; p += 4, n -= 4) {
        c ^= ReadLE32u(p);
        c = Table[3][c & 0xFF] ^ Table[2][(c >> 8) & 0xFF] ^ Table[1][(c >> 16) & 0xFF] ^
            Table[0][c >> 24];
    }
    for (; n > 0; ++p, --n) c = Table[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

#if SFX_CRC32_CLMUL

// Only this function uses SSE2 and PCLMULQDQ; the rest keeps the default
// target, which for the 32-bit stub is a plain i686. A 32-bit Windows thread
// may enter with its stack aligned to 4 bytes only, hence the realignment
// there for any 16-byte spill slots.
#if defined(__i386__)
#define SFX_CLMUL_FUNCTION __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define SFX_CLMUL_FUNCTION __attribute__((target("sse2,pclmul")))
#endif

// Folds n bytes (n >= 64, a multiple of 16) into the register c: four 128-bit
// lanes are carried forward over 64 bytes at a time by carry-less
// multiplication of their halves with x^(4*128+32) and x^(4*128-32) modulo the
// polynomial, then folded into one lane the same way with x^(128+-32),
// reduced to 64 bits and brought down to 32 by Barrett reduction. All
// constants are bit-reflected, as the CRC is, and shifted left by one.
SFX_CLMUL_FUNCTION uint32_t ClmulUpdate(uint32_t c, const uint8_t* p, size_t n) {
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i x1 = _mm_loadu_si128(in + 0);
    __m128i x2 = _mm_loadu_si128(in + 1);
    __m128i x3 = _mm_loadu_si128(in + 2);
    __m128i x4 = _mm_loadu_si128(in + 3);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(c)));
    in += 4;
    n -= 64;

    __m128i k = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);
    for (; n >= 64; in += 4, n -= 64) {
        __m128i t1 = _mm_clmulepi64_si128(x1, k, 0x00);
        __m128i t2 = _mm_clmulepi64_si128(x2, k, 0x00);
        __m128i t3 = _mm_clmulepi64_si128(x3, k, 0x00);
        __m128i t4 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), t1);
        x2 = _mm_xor_si128(_mm_clmulepi64_si128(x2, k, 0x11), t2);
        x3 = _mm_xor_si128(_mm_clmulepi64_si128(x3, k, 0x11), t3);
        x4 = _mm_xor_si128(_mm_clmulepi64_si128(x4, k, 0x11), t4);
        x1 = _mm_xor_si128(x1, _mm_loadu_si128(in + 0));
        x2 = _mm_xor_si128(x2, _mm_loadu_si128(in + 1));
        x3 = _mm_xor_si128(x3, _mm_loadu_si128(in + 2));
        x4 = _mm_xor_si128(x4, _mm_loadu_si128(in + 3));
    }

    // The same over 128 bits (x^(128+32), x^(128-32) mod P): fold the four lanes into one, then the
    // remaining 16-byte blocks into it.
    k = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11)), x2);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11)), x3);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11)), x4);
    for (; n >= 16; ++in, n -= 16) {
        x2 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11));
        x1 = _mm_xor_si128(x2, _mm_loadu_si128(in));
    }

    // 128 bits to 64 (low half times x^64 mod P onto the high half), then 64
    // to 32 + 32 (low word times x^32 mod P onto the rest).
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_set_epi64x(0, 0x0163CD6124);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2);

    // Barrett reduction: the quotient by mu = x^64 / P, then the remainder
    // by P itself (both with their x^32 term).
    k = _mm_set_epi64x(0x01F7011641, 0x01DB710641);
    x2 = _mm_and_si128(x1, low32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x10);
    x2 = _mm_and_si128(x2, low32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// CPUID is asked once. Not __builtin_cpu_supports: its data is filled by a
// start-up constructor, and the stub runs without the C runtime start-up.
enum : int { kUnknown = 0, kNoClmul = 1, kHasClmul = 2 };
std::atomic<int> ClmulState{kUnknown};

bool HasClmul() {
    int state = ClmulState.load(std::memory_order_relaxed);
    if (state == kUnknown) {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool found = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0;
        state = found && (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0 ? kHasClmul : kNoClmul;
        ClmulState.store(state, std::memory_order_relaxed);
    }
    return state == kHasClmul;
}

#endif  // SFX_CRC32_CLMUL

}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    uint32_t c = ~crc;
#if SFX_CRC32_CLMUL
    // Below 64 bytes the tables are as quick.
    if (size >= 64 && HasClmul()) {
        const size_t bulk = size & ~static_cast<size_t>(15);
        c = ClmulUpdate(c, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
    return ~TableUpdate(c, data, size);
}

uint32_t Crc32UpdatePortable(uint32_t crc, const uint8_t* data, size_t size) {
    return ~TableUpdate(~crc, data, size);
}

bool Crc32UsesClmul() {
#if SFX_CRC32_CLMUL
    return HasClmul();
#else
    return false;
#endif
}

}  // namespace sfx
