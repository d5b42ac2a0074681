// Compares the stub's LZMA2 decoder with liblzma's raw decoder.
//
// Three payloads of about 32 MB each, packed by liblzma (level 6, 16 MiB
// dictionary): text-like bytes, machine-code-like bytes (through the x86
// filter) and a mix with incompressible runs. In alternating rounds it times
//   (a) liblzma's raw decoder, 1 MiB output blocks, output discarded;
//   (b) the stub's decoder through its Source in 64 KiB input pieces and
//       1 MiB reads, output discarded.
// It prints the best round of each by the thread's CPU time, in MB/s of
// decoded data, and the ratio (b)/(a). The decoders' output is compared once
// before timing. A benchmark, not a test: it exits 0 whatever the figures
// (1 only when the outputs differ).
#include <lzma.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lzma/stream_decoder.h"
#include "support/test_data.h"
#include "unit/lzma_reference.h"

namespace {

using sfx::test::Bytes;

constexpr size_t kSize = 32u << 20;
constexpr size_t kOut = 1u << 20;
constexpr int kRounds = 5;

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

class PieceSource : public sfx::lzma::Source {
public:
    explicit PieceSource(const Bytes& data) : data_(data) {}
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (at_ == data_.size()) return false;
        *data = data_.data() + at_;
        *size = std::min<size_t>(64 << 10, data_.size() - at_);
        at_ += *size;
        return true;
    }

private:
    const Bytes& data_;
    size_t at_ = 0;
};

// Decodes with the stub's decoder; returns the byte count, or appends the
// output to keep when asked.
size_t DecodeOwn(const Bytes& packed, bool x86, std::vector<uint8_t>& ring, std::vector<uint8_t>& out,
                 Bytes* keep) {
    PieceSource source(packed);
    sfx::lzma::StreamDecoder decoder;
    decoder.Start(&source, ring.data(), ring.size(), x86);
    size_t total = 0;
    for (;;) {
        size_t got = 0;
        sfx::lzma::Status status = decoder.Read(out.data(), out.size(), &got);
        if (status == sfx::lzma::Status::End) return total;
        if (status != sfx::lzma::Status::Ok) return 0;
        if (keep) keep->insert(keep->end(), out.begin(), out.begin() + got);
        total += got;
    }
}

size_t DecodeLiblzma(const Bytes& packed, bool x86, std::vector<uint8_t>& out, Bytes* keep) {
    lzma_options_lzma options{};
    options.dict_size = 16u << 20;
    lzma_filter filters[3];
    size_t n = 0;
    if (x86) filters[n++] = {LZMA_FILTER_X86, nullptr};
    filters[n++] = {LZMA_FILTER_LZMA2, &options};
    filters[n] = {LZMA_VLI_UNKNOWN, nullptr};
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return 0;
    strm.next_in = packed.data();
    strm.avail_in = packed.size();
    size_t total = 0;
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK) {
        strm.next_out = out.data();
        strm.avail_out = out.size();
        ret = lzma_code(&strm, LZMA_FINISH);
        size_t got = out.size() - strm.avail_out;
        if (keep) keep->insert(keep->end(), out.begin(), out.begin() + got);
        total += got;
    }
    lzma_end(&strm);
    return ret == LZMA_STREAM_END ? total : 0;
}

}  // namespace

int main() {
    struct Payload {
        const char* name;
        Bytes data;
        bool x86;
    };
    Bytes mixed;
    for (uint32_t i = 0; mixed.size() < kSize; ++i) {
        Bytes part = i % 3 == 0 ? sfx::test::RandomContent(300000, i)
                                : (i % 3 == 1 ? sfx::test::TextContent(700000, i) : sfx::test::X86LikeContent(500000, i));
        mixed.insert(mixed.end(), part.begin(), part.end());
    }
    Payload payloads[] = {
        {"text", sfx::test::TextContent(kSize, 1), false},
        {"x86 code", sfx::test::X86LikeContent(kSize, 2), true},
        {"mixed", mixed, false},
    };
    std::vector<uint8_t> ring(sfx::lzma::DictionarySize(24));
    std::vector<uint8_t> out(kOut);
    std::printf("%-10s %10s %10s %12s %12s %7s\n", "payload", "MB", "packed MB", "liblzma MB/s", "stub MB/s",
                "ratio");
    int status = 0;
    for (const Payload& p : payloads) {
        const Bytes packed = sfx::test::ReferenceEncode(p.data, {24, p.x86, 6});
        Bytes a, b;
        DecodeLiblzma(packed, p.x86, out, &a);
        DecodeOwn(packed, p.x86, ring, out, &b);
        if (a != p.data || b != p.data) {
            std::printf("%s: the outputs differ\n", p.name);
            status = 1;
            continue;
        }
        double best_ref = 1e9, best_own = 1e9;
        for (int r = 0; r < kRounds; ++r) {
            double t0 = CpuSeconds();
            DecodeLiblzma(packed, p.x86, out, nullptr);
            double t1 = CpuSeconds();
            DecodeOwn(packed, p.x86, ring, out, nullptr);
            double t2 = CpuSeconds();
            best_ref = std::min(best_ref, t1 - t0);
            best_own = std::min(best_own, t2 - t1);
        }
        const double mb = p.data.size() / 1e6;
        std::printf("%-10s %10.1f %10.2f %12.1f %12.1f %7.2f\n", p.name, mb, packed.size() / 1e6, mb / best_ref,
                    mb / best_own, (mb / best_own) / (mb / best_ref));
    }
    return status;
}
