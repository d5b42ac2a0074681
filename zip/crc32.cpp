#include "zip/crc32.h"

#include <atomic>

#include "format/le32.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define SFX_CRC32_CLMUL 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define SFX_CRC32_CLMUL 0
#endif

// The 256-bit path in 64-bit builds only, which keeps the shipped 32-bit stub
// small.
#if SFX_CRC32_CLMUL && defined(__x86_64__)
#define SFX_CRC32_WIDE 1
#else
#define SFX_CRC32_WIDE 0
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

// Only the functions below use SSE2 and PCLMULQDQ (or AVX2 and VPCLMULQDQ);
// the rest keeps the default target, which for the 32-bit stub is a plain
// i686. A 32-bit Windows thread may enter with its stack aligned to 4 bytes
// only, hence the realignment there for any 16-byte spill slots. The helpers
// are always inlined, so that no vector travels as an argument.
#define SFX_CLMUL_HELPER __attribute__((target("sse2,pclmul"), always_inline)) inline
#if defined(__i386__)
#define SFX_CLMUL_FUNCTION __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define SFX_CLMUL_FUNCTION __attribute__((target("sse2,pclmul")))
#endif

// The folding constants: x^(d+32) and x^(d-32) modulo the polynomial for a
// fold over d bits, bit-reflected as the CRC is and shifted left by one; the
// first multiplies the low half of a 128-bit lane, the second the high half.
constexpr long long kFold1024Low = 0x1E88EF372, kFold1024High = 0x14A7FE880;
constexpr long long kFold512Low = 0x154442BD4, kFold512High = 0x1C6E41596;
constexpr long long kFold256Low = 0x0F1DA05AA, kFold256High = 0x15A546366;
constexpr long long kFold128Low = 0x1751997D0, kFold128High = 0x0CCAA009E;
constexpr long long kFold64 = 0x163CD6124;
// Barrett reduction: the polynomial and mu = x^64 / P, with their x^32 term.
constexpr long long kPolynomial33 = 0x1DB710641, kMu = 0x1F7011641;

// Carries the lane x forward over the distance whose constants k holds and
// adds next.
SFX_CLMUL_HELPER __m128i Fold(__m128i x, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The register after the last lane x: 128 bits to 64 (the low half carried
// onto the high one), 64 to 32 + 32 (the low word carried onto the rest),
// then Barrett reduction: the quotient by mu, the remainder by P.
SFX_CLMUL_HELPER uint32_t Reduce(__m128i x) {
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i k = _mm_set_epi64x(kFold128High, 0);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k, 0x10));
    k = _mm_set_epi64x(0, kFold64);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
    k = _mm_set_epi64x(kMu, kPolynomial33);
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), k, 0x00);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, q), 4)));
}

// Folds n bytes (n >= 64, a multiple of 16) into the register c: four 128-bit
// lanes are carried forward over 64 bytes at a time, then folded into one,
// which takes the remaining 16-byte blocks.
SFX_CLMUL_FUNCTION uint32_t ClmulUpdate(uint32_t c, const uint8_t* p, size_t n) {
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i x1 = _mm_xor_si128(_mm_loadu_si128(in + 0), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = _mm_loadu_si128(in + 1);
    __m128i x3 = _mm_loadu_si128(in + 2);
    __m128i x4 = _mm_loadu_si128(in + 3);
    in += 4;
    n -= 64;
    __m128i k = _mm_set_epi64x(kFold512High, kFold512Low);
    for (; n >= 64; in += 4, n -= 64) {
        x1 = Fold(x1, k, _mm_loadu_si128(in + 0));
        x2 = Fold(x2, k, _mm_loadu_si128(in + 1));
        x3 = Fold(x3, k, _mm_loadu_si128(in + 2));
        x4 = Fold(x4, k, _mm_loadu_si128(in + 3));
    }
    k = _mm_set_epi64x(kFold128High, kFold128Low);
    x1 = Fold(Fold(Fold(x1, k, x2), k, x3), k, x4);
    for (; n >= 16; ++in, n -= 16) x1 = Fold(x1, k, _mm_loadu_si128(in));
    return Reduce(x1);
}

#if SFX_CRC32_WIDE

#define SFX_WIDE_TARGET __attribute__((target("avx2,pclmul,vpclmulqdq")))

SFX_WIDE_TARGET __attribute__((always_inline)) inline __m256i FoldWide(__m256i x, __m256i k, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(x, k, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(x, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

// Folds n bytes (n >= 128, a multiple of 128) into the register c: the same
// as ClmulUpdate with four 256-bit lanes, each holding two 128-bit ones, over
// 128 bytes at a time. Each instruction does two multiplications, which
// doubles the rate where they are the limit (as on the CPUs measured).
SFX_WIDE_TARGET uint32_t WideClmulUpdate(uint32_t c, const uint8_t* p, size_t n) {
    const __m256i* in = reinterpret_cast<const __m256i*>(p);
    const __m256i start = _mm256_setr_epi32(static_cast<int>(c), 0, 0, 0, 0, 0, 0, 0);
    __m256i x1 = _mm256_xor_si256(_mm256_loadu_si256(in + 0), start);
    __m256i x2 = _mm256_loadu_si256(in + 1);
    __m256i x3 = _mm256_loadu_si256(in + 2);
    __m256i x4 = _mm256_loadu_si256(in + 3);
    in += 4;
    n -= 128;
    __m256i k = _mm256_set_epi64x(kFold1024High, kFold1024Low, kFold1024High, kFold1024Low);
    for (; n >= 128; in += 4, n -= 128) {
        x1 = FoldWide(x1, k, _mm256_loadu_si256(in + 0));
        x2 = FoldWide(x2, k, _mm256_loadu_si256(in + 1));
        x3 = FoldWide(x3, k, _mm256_loadu_si256(in + 2));
        x4 = FoldWide(x4, k, _mm256_loadu_si256(in + 3));
    }
    k = _mm256_set_epi64x(kFold256High, kFold256Low, kFold256High, kFold256Low);
    x1 = FoldWide(FoldWide(FoldWide(x1, k, x2), k, x3), k, x4);
    const __m128i k128 = _mm_set_epi64x(kFold128High, kFold128Low);
    return Reduce(Fold(_mm256_castsi256_si128(x1), k128, _mm256_extracti128_si256(x1, 1)));
}

// Whether the system saves the SSE and AVX registers of a thread (XCR0 bits
// 1 and 2); a CPU with AVX is not enough.
bool SystemSavesAvx() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6;
}

#endif  // SFX_CRC32_WIDE

// Not __builtin_cpu_supports: its data is filled by a start-up constructor,
// and the stub runs without the C runtime start-up.
Crc32Method DetectMethod() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_PCLMUL) == 0 || (edx & bit_SSE2) == 0) {
        return Crc32Method::Tables;
    }
#if SFX_CRC32_WIDE
    const bool avx = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && SystemSavesAvx();
    if (avx && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0 &&
        (ecx & bit_VPCLMULQDQ) != 0) {
        return Crc32Method::WideClmul;
    }
#endif
    return Crc32Method::Clmul;
}

#else

Crc32Method DetectMethod() { return Crc32Method::Tables; }

#endif  // SFX_CRC32_CLMUL

// CPUID is asked once; 0 until then, else the method + 1.
std::atomic<int> BestMethod{0};

}  // namespace

Crc32Method Crc32BestMethod() {
    int best = BestMethod.load(std::memory_order_relaxed);
    if (best == 0) {
        best = static_cast<int>(DetectMethod()) + 1;
        BestMethod.store(best, std::memory_order_relaxed);
    }
    return static_cast<Crc32Method>(best - 1);
}

uint32_t Crc32UpdateWith(Crc32Method method, uint32_t crc, const uint8_t* data, size_t size) {
    const Crc32Method best = Crc32BestMethod();
    if (method > best) method = best;
    uint32_t c = ~crc;
#if SFX_CRC32_WIDE
    // Whole 128-byte blocks from 256 bytes on; the rest goes on below.
    if (method == Crc32Method::WideClmul && size >= 256) {
        const size_t bulk = size & ~static_cast<size_t>(127);
        c = WideClmulUpdate(c, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
#if SFX_CRC32_CLMUL
    // Below 64 bytes the tables are as quick.
    if (method != Crc32Method::Tables && size >= 64) {
        const size_t bulk = size & ~static_cast<size_t>(15);
        c = ClmulUpdate(c, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
    return ~TableUpdate(c, data, size);
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
    return Crc32UpdateWith(Crc32BestMethod(), crc, data, size);
}

}  // namespace sfx
