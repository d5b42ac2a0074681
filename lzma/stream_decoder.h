// One compressed stream of the installer: raw LZMA2, optionally followed by
// the x86 branch-call filter's decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzma/input.h"
#include "lzma/lzma2_decoder.h"
#include "lzma/x86_filter.h"

namespace sfx {
namespace lzma {

class StreamDecoder {
public:
    // Smallest out buffer Read accepts when the x86 filter is on.
    static constexpr size_t kMinRead = 16;

    // ring: DictionarySize(dictionary byte) bytes, owned by the caller.
    void Start(Source* source, uint8_t* ring, size_t ring_size, bool x86);

    // Produces between 1 and cap bytes into out (*got) and returns Ok, or
    // none and End or an error (which stays). cap >= kMinRead.
    Status Read(uint8_t* out, size_t cap, size_t* got);

private:
    Lzma2Decoder lzma2_;
    bool x86_ = false;
    bool ended_ = false;
    X86State filter_;
    uint8_t held_[4] = {};  // decoded bytes the filter could not finish yet
    size_t held_size_ = 0;
};

}  // namespace lzma
}  // namespace sfx
