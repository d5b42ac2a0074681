// Raw deflate (RFC 1951, no zlib header) with the engine that suits the
// build: libdeflate where it is available, zlib otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx::pack {

enum class DeflateEngine { Zlib, Libdeflate };

// The default level: with libdeflate, 8 is the lowest level whose output is
// smaller than zip -9's on the mixed tree of bench/pack, at a third of its
// CPU time; 9 gains 0.1 % for 1.7 times the time. With zlib, 8 is within
// 0.1 % of 9 and a fifth faster.
constexpr int kDefaultLevel = 8;
constexpr int kMinLevel = 1;
// Levels 10 to 12 are libdeflate's slow near-optimal parsing; zlib treats
// them as 9.
constexpr int kMaxLevel = 12;

bool HaveLibdeflate();
// The engine whole files are compressed with.
DeflateEngine DefaultEngine();
const char* EngineName(DeflateEngine engine);

// Compresses size bytes at level (1 to 12, clamped) into *out, but only when
// the result is smaller than the input: returns false, with *out unspecified,
// when it is not (the member is then stored). Each thread keeps its own
// compressor, so calls from worker threads need no locking.
bool DeflateIfSmaller(DeflateEngine engine, const uint8_t* content, size_t size, int level,
                      std::vector<uint8_t>* out);

// The whole deflate stream, however large.
std::vector<uint8_t> DeflateWith(DeflateEngine engine, const uint8_t* content, size_t size,
                                 int level);

// A zlib raw deflate stream fed in pieces, for files too large to hold in
// memory. Level 10 to 12 act as 9.
class StreamDeflater {
public:
    explicit StreamDeflater(int level);
    ~StreamDeflater();
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;

    bool ok() const { return ok_; }
    // Compresses input (the last piece with finish set) and appends what
    // comes out to *out.
    bool Feed(const uint8_t* input, size_t size, bool finish, std::vector<uint8_t>* out);

private:
    void* stream_;
    bool ok_;
};

}  // namespace sfx::pack
