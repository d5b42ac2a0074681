// The stub's short adler32 (app/zlib_adler32.cpp) against zlib's own, which
// this program links: renamed here so that both can be called.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {
const auto kZlibAdler32 = &adler32;
}  // namespace

#define adler32 stub_adler32
#include "app/zlib_adler32.cpp"
#undef adler32

namespace {

TEST(StubAdler32, MatchesZlibOnEveryLengthAroundItsReductionStep) {
    std::vector<uint8_t> data(3 * 5552 + 17);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    // All bytes 0xFF make the sums largest: the reduction must still hold.
    const std::vector<uint8_t> ones(3 * 5552 + 17, 0xFF);
    for (const std::vector<uint8_t>* input : {&std::as_const(data), &ones}) {
        for (uInt length : {0u, 1u, 5551u, 5552u, 5553u, 11104u, 3u * 5552u + 17u}) {
            for (uLong start : {1ul, 0ul, 0xFFF0FFF0ul}) {
                EXPECT_EQ(stub_adler32(start, input->data(), length),
                          kZlibAdler32(start, input->data(), length))
                    << length << " " << start;
            }
        }
    }
    EXPECT_EQ(stub_adler32(0, Z_NULL, 0), kZlibAdler32(0, Z_NULL, 0));
}

}  // namespace
