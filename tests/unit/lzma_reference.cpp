/*
 * Runs liblzma's raw coder in memory as the yardstick for another LZMA2 decoder, and makes
 * repeatable input for such comparisons. Both coding functions turn a ReferenceChain into a
 * Filters object and drive one lzma_stream with LZMA_FINISH. A raw stream has no header, so
 * encoder and decoder must be given the same dictionary byte and x86 flag. Encoding throws when
 * liblzma fails, while decoding returns false, because a refused stream is a result to compare.
 */
#include "unit/lzma_reference.h"

#include <lzma.h>

#include <stdexcept>

namespace sfx::test {

uint32_t ReferenceDictionarySize(uint8_t dictionary_byte) {
    // Bit 0 picks the factor 2 or 3 and the other bits the shift: byte 16 gives 2 << 19, 1 MiB,
    // and byte 17 gives 3 << 19, 1.5 MiB.
    return static_cast<uint32_t>(2 | (dictionary_byte & 1)) << (dictionary_byte / 2 + 11);
}

namespace {

// The chain for liblzma: [x86,] LZMA2, end.
struct Filters {
    // list points at options in the same object, so a copy of Filters would still refer to the
    // original's options.
    lzma_options_lzma options{};
    lzma_filter list[3]{};

    Filters(const ReferenceChain& chain, bool for_encoding) {
        // The preset fills in a dictionary size of its own, so dict_size has to be set after it. A
        // raw LZMA2 decoder needs nothing else from the options.
        if (for_encoding && lzma_lzma_preset(&options, chain.preset)) {
            throw std::runtime_error("lzma_lzma_preset failed");
        }
        options.dict_size = ReferenceDictionarySize(chain.dictionary_byte);
        size_t n = 0;
        // liblzma wants LZMA2 last in the chain; the decoder takes the same order and undoes it
        // from the back.
        if (chain.x86) list[n++] = {LZMA_FILTER_X86, nullptr};
        list[n++] = {LZMA_FILTER_LZMA2, &options};
        list[n] = {LZMA_VLI_UNKNOWN, nullptr};
    }
};

}  // namespace

Bytes ReferenceEncode(const Bytes& data, const ReferenceChain& chain) {
    Filters filters(chain, true);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&strm, filters.list) != LZMA_OK) {
        throw std::runtime_error("lzma_raw_encoder failed");
    }
    // One call must hold the whole output. Data that does not compress grows only by small chunk
    // headers, and the constant covers short and empty input: 64000 bytes get 72096.
    Bytes out(data.size() + data.size() / 16 + 4096);
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    size_t size = out.size() - strm.avail_out;
    // Freed before the check, so that the throw below does not leak the coder.
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END) {
        throw std::runtime_error("lzma_code did not finish");
    }
    out.resize(size);
    return out;
}

bool ReferenceDecode(const uint8_t* data, size_t size, const ReferenceChain& chain, Bytes* out,
                     size_t out_limit) {
    Filters filters(chain, false);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters.list) != LZMA_OK) {
        return false;
    }
    out->clear();
    uint8_t buffer[1 << 16];
    strm.next_in = data;
    strm.avail_in = size;
    lzma_ret ret = LZMA_OK;
    // A truncated stream does not loop forever: once calls make no progress, liblzma returns
    // LZMA_BUF_ERROR.
    while (ret == LZMA_OK) {
        strm.next_out = buffer;
        strm.avail_out = sizeof buffer;
        ret = lzma_code(&strm, LZMA_FINISH);
        out->insert(out->end(), buffer, buffer + (sizeof buffer - strm.avail_out));
        // Checked after appending, so out may pass the limit by up to one buffer. It also
        // overrides LZMA_STREAM_END: a complete stream with too much output still fails.
        if (out->size() > out_limit) {
            ret = LZMA_BUF_ERROR;
        }
    }
    // Input left over after the end marker makes the stream fail too.
    bool clean = ret == LZMA_STREAM_END && strm.avail_in == 0;
    lzma_end(&strm);
    return clean;
}

Bytes X86LikeContent(size_t size, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    uint32_t targets[32];
    // The + 1 allows a target right at the end and keeps the divisor from being zero when size is
    // 0.
    for (uint32_t& t : targets) t = next() % (size + 1);
    Bytes out;
    out.reserve(size + 8);
    while (out.size() < size) {
        uint32_t r = next();
        switch (r % 8) {
            case 0:
            case 1: {  // CALL or JMP to a recurring target
                uint32_t from = static_cast<uint32_t>(out.size()) + 5;
                // Relative to the end of the five-byte instruction. Backward jumps wrap to two's
                // complement: at offset 100, target 5 gives 5 - 105, 0xFFFFFF9C. One target
                // therefore has different bytes at each call site.
                uint32_t rel = targets[(r >> 8) % 32] - from;
                out.push_back((r >> 16) & 1 ? 0xE9 : 0xE8);
                for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(rel >> (8 * i)));
                break;
            }
            case 2:  // a stray E8 in data
                out.push_back(0xE8);
                out.push_back(static_cast<uint8_t>(r >> 8));
                break;
            default: {  // filler from a small instruction set
                static const uint8_t filler[][3] = {{0x55, 0x89, 0xE5}, {0x8B, 0x45, 0x08}, {0x83, 0xC4, 0x10},
                                                    {0x5D, 0xC3, 0x90}, {0x31, 0xC0, 0x40}, {0x89, 0x04, 0x24}};
                const uint8_t* f = filler[(r >> 8) % 6];
                out.insert(out.end(), f, f + 3);
                break;
            }
        }
    }
    // The last instruction may run up to four bytes past size, hence the spare room reserved above
    // and the cut here.
    out.resize(size);
    return out;
}

}  // namespace sfx::test
