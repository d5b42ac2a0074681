/*
 * Makes the test data from small integer generators that depend on the seed alone, with no clock
 * or shared state, so a failing test can be repeated with the same bytes. TextContent and
 * MixedData step a linear congruential generator, RandomContent an xorshift one.
 */
#include "support/test_data.h"

#include <cstring>

namespace sfx::test {

Bytes TextContent(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ",
                                         "zeta ", "eta ", "theta\n"};
    Bytes out;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        // Picks by bits 16 to 18, since the low bits of this generator repeat after very few
        // steps; bit 0 merely alternates.
        const char* w = kWords[(x >> 16) % 8];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

Bytes RandomContent(size_t size, uint32_t seed) {
    Bytes out(size);
    // The + 1 keeps seed 0 from giving a zero state, which xorshift never leaves.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

std::string NoiseBytes(size_t size, uint32_t seed) { return ToString(RandomContent(size, seed)); }

std::string MixedData(size_t size, uint32_t seed) {
    static const char kText[] = "Het installatieprogramma pakt de bestanden uit. ";
    std::string out;
    out.reserve(size);
    uint32_t s = seed;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    };
    while (out.size() < size) {
        const uint32_t kind = next() % 3;
        size_t run = 200 + next() % 3000;
        // Clips the last run so that the result is exactly size bytes.
        if (run > size - out.size()) run = size - out.size();
        for (size_t i = 0; i < run; ++i) {
            const size_t at = out.size();
            if (kind == 0) out.push_back(kText[at % (sizeof(kText) - 1)]);
            else if (kind == 1) out.push_back(static_cast<char>('a' + next() % 6));
            else out.push_back(static_cast<char>(next() & 0xFF));
        }
    }
    return out;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace sfx::test
