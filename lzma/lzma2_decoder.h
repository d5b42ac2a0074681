// Raw LZMA2: a series of chunks, each either stored bytes or an LZMA chunk
// (with its own packed and unpacked size and what it resets), ended by a
// 0x00 byte that must be the last byte of the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzma/input.h"
#include "lzma/lzma_core.h"

namespace sfx {
namespace lzma {

enum class Status : uint8_t {
    Ok,         // bytes were produced
    End,        // the stream ended cleanly; nothing more
    Truncated,  // the input ended before the stream did
    Corrupt,    // the input is not a valid stream, or goes on after its end
};

// The dictionary size that an LZMA2 dictionary byte stands for, or 0 for a
// byte beyond the limit this decoder accepts (kMaxDictionaryByte).
constexpr uint8_t kMaxDictionaryByte = 24;  // 16 MiB
size_t DictionarySize(uint8_t dictionary_byte);

class Lzma2Decoder {
public:
    // ring: DictionarySize(dictionary_byte) bytes the caller owns for as
    // long as the decoder runs. The source must end where the stream does.
    void Start(Source* source, uint8_t* ring, size_t ring_size);

    // Produces between 1 and cap bytes into out (*got) and returns Ok, or
    // produces none and returns End or an error, which then stays.
    Status Read(uint8_t* out, size_t cap, size_t* got);

private:
    Status NextChunk();
    Status Fail(Status status) {
        status_ = status;
        return status;
    }
    Status InputStatus() const { return in_.Exhausted() ? Status::Truncated : Status::Corrupt; }

    InputCursor in_{nullptr};
    LzmaCore core_;
    size_t chunk_left_ = 0;  // unpacked bytes left in the chunk
    bool stored_ = false;
    bool need_dictionary_reset_ = true;
    bool need_properties_ = true;
    Status status_ = Status::Ok;
};

}  // namespace lzma
}  // namespace sfx
