// Differential fuzzing of the stub's LZMA2 decoder (with and without the x86
// filter) against liblzma's raw decoder.
//
// Input: flags, dictionary, piece, cap, then the body.
//   flags bit 0  the x86 filter after LZMA2
//   flags bit 1  the body is data: liblzma encodes it (level from bits 4-7)
//                and the stream must decode to the body again; otherwise
//                the body is a raw stream, taken as it is
//   dictionary   LZMA2 dictionary byte (mod 11: 4 KiB to 128 KiB, so the
//                ring wraps often)
//   piece, cap   how the input is cut into pieces and how much each read asks
// A stream liblzma accepts (ends cleanly at its last byte) must decode to the
// same bytes; one it refuses must be refused, and (without the x86 filter)
// what both decoded before must agree. Output beyond kOutLimit is not
// compared (a few bytes of chunk heads can ask for megabytes).
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lzma/stream_decoder.h"

namespace {

constexpr size_t kOutLimit = size_t(1) << 20;

struct Filters {
    lzma_options_lzma options{};
    lzma_filter list[3]{};
    Filters(bool x86, uint32_t dictionary, uint32_t preset) {
        lzma_lzma_preset(&options, preset);
        options.dict_size = dictionary;
        size_t n = 0;
        if (x86) list[n++] = {LZMA_FILTER_X86, nullptr};
        list[n++] = {LZMA_FILTER_LZMA2, &options};
        list[n] = {LZMA_VLI_UNKNOWN, nullptr};
    }
};

// liblzma's verdict and output (stopping past kOutLimit bytes).
bool ReferenceDecode(const uint8_t* data, size_t size, const Filters& filters, std::vector<uint8_t>* out) {
    lzma_stream strm = LZMA_STREAM_INIT;
    FUZZ_CHECK(lzma_raw_decoder(&strm, filters.list) == LZMA_OK);
    uint8_t buffer[1 << 15];
    strm.next_in = data;
    strm.avail_in = size;
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && out->size() <= kOutLimit) {
        strm.next_out = buffer;
        strm.avail_out = sizeof buffer;
        ret = lzma_code(&strm, LZMA_FINISH);
        out->insert(out->end(), buffer, buffer + (sizeof buffer - strm.avail_out));
    }
    const bool clean = ret == LZMA_STREAM_END && strm.avail_in == 0;
    lzma_end(&strm);
    return clean;
}

std::vector<uint8_t> Encode(const uint8_t* data, size_t size, const Filters& filters) {
    lzma_stream strm = LZMA_STREAM_INIT;
    FUZZ_CHECK(lzma_raw_encoder(&strm, filters.list) == LZMA_OK);
    std::vector<uint8_t> out(size + size / 8 + 1024);
    strm.next_in = data;
    strm.avail_in = size;
    strm.next_out = out.data();
    strm.avail_out = out.size();
    FUZZ_CHECK(lzma_code(&strm, LZMA_FINISH) == LZMA_STREAM_END);
    out.resize(out.size() - strm.avail_out);
    lzma_end(&strm);
    return out;
}

class PieceSource : public sfx::lzma::Source {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (at_ == size_) return false;
        // Each piece in its own allocation, so that reading past one shows.
        size_t n = std::min(piece_, size_ - at_);
        copy_.assign(data_ + at_, data_ + at_ + n);
        *data = copy_.data();
        *size = n;
        at_ += n;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
    size_t at_ = 0;
    std::vector<uint8_t> copy_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const bool x86 = data[0] & 1;
    const bool round_trip = data[0] & 2;
    const uint8_t dictionary_byte = data[1] % 11;
    const size_t piece = 1 + data[2];
    const size_t cap = data[3] < 32 ? 1 + data[3] : data[3] * 37;  // short reads too
    data += 4;
    size -= 4;

    const size_t dictionary = sfx::lzma::DictionarySize(dictionary_byte);
    Filters filters(x86, static_cast<uint32_t>(dictionary), round_trip ? (data[-4] >> 4) % 10 : 6);
    std::vector<uint8_t> stream;
    if (round_trip) {
        stream = Encode(data, size, filters);
    } else {
        stream.assign(data, data + size);
    }

    std::vector<uint8_t> expected;
    const bool sound = ReferenceDecode(stream.data(), stream.size(), filters, &expected);
    if (round_trip) {
        FUZZ_CHECK(sound);
        FUZZ_CHECK(expected.size() == size && (size == 0 || memcmp(expected.data(), data, size) == 0));
    }

    // The ring exactly as large as the dictionary, in its own allocation.
    std::vector<uint8_t> ring(dictionary);
    PieceSource source(stream.data(), stream.size(), piece);
    sfx::lzma::StreamDecoder decoder;
    decoder.Start(&source, ring.data(), ring.size(), x86);
    std::vector<uint8_t> buffer(cap);
    std::vector<uint8_t> out;
    sfx::lzma::Status status;
    for (;;) {
        size_t got = 0;
        status = decoder.Read(buffer.data(), cap, &got);
        if (status != sfx::lzma::Status::Ok) {
            FUZZ_CHECK(got == 0);
            break;
        }
        FUZZ_CHECK(got >= 1 && got <= cap);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        if (out.size() > kOutLimit) break;
    }

    // liblzma hands out a failing call's output unfiltered, so with the x86
    // filter only the output of a stream it did not refuse is compared.
    const bool too_long = expected.size() > kOutLimit;
    if (!x86 || sound || too_long) {
        const size_t compared = std::min(out.size(), expected.size());
        FUZZ_CHECK(compared == 0 || memcmp(out.data(), expected.data(), compared) == 0);
    }
    if (!too_long) {
        FUZZ_CHECK((status == sfx::lzma::Status::End) == sound);
        if (sound) FUZZ_CHECK(out.size() == expected.size());
    }
    return 0;
}
