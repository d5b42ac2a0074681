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
    // ring: DictionarySize(dictionary byte) bytes, owned by the caller.
    void Start(Source* source, uint8_t* ring, size_t ring_size, bool x86);

    // Produces between 1 and cap bytes into out (*got) and returns Ok, or
    // none and End or an error (which stays). cap >= 1.
    Status Read(uint8_t* out, size_t cap, size_t* got);

    // Reads below this size go through a buffer of the decoder's own (the
    // filter needs 5 bytes to see an instruction).
    static constexpr size_t kDirectRead = 16;

private:
    Status ReadFiltered(uint8_t* out, size_t cap, size_t* got);

    Lzma2Decoder lzma2_;
    bool x86_ = false;
    bool ended_ = false;
    X86State filter_;
    uint8_t held_[4] = {};  // decoded bytes the filter could not finish yet
    size_t held_size_ = 0;
    uint8_t small_[kDirectRead] = {};  // filtered bytes for short reads
    size_t small_pos_ = 0;
    size_t small_size_ = 0;
};

}  // namespace lzma
}  // namespace sfx
