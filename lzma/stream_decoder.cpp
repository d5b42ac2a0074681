/*
 * Passes decoded bytes on, through the x86 filter when x86_ is set. ReadFiltered puts held-back
 * bytes in front of fresh ones, filters them in place and keeps the unfinished tail in held_ for
 * the next round. Reads under kDirectRead are served from small_, because the filter must see five
 * bytes together.
 */
#include "lzma/stream_decoder.h"

#include <cstring>

namespace sfx {
namespace lzma {

void StreamDecoder::Start(Source* source, uint8_t* ring, size_t ring_size, bool x86) {
    lzma2_.Start(source, ring, ring_size);
    x86_ = x86;
    ended_ = false;
    filter_ = X86State();
    held_size_ = 0;
    small_pos_ = small_size_ = 0;
}

Status StreamDecoder::Read(uint8_t* out, size_t cap, size_t* got) {
    *got = 0;
    if (!x86_) {
        return lzma2_.Read(out, cap, got);
    }
    if (small_pos_ == small_size_ && cap < kDirectRead) {
        small_pos_ = 0;
        Status status = ReadFiltered(small_, kDirectRead, &small_size_);
        if (status != Status::Ok) {
            small_size_ = 0;
            return status;
        }
    }
    // Bytes left in small_ go out before a large read decodes more, or the output would be out of
    // order.
    if (small_pos_ < small_size_) {
        size_t n = small_size_ - small_pos_;
        if (n > cap) {
            n = cap;
        }
        memcpy(out, small_ + small_pos_, n);
        small_pos_ += n;
        *got = n;
        return Status::Ok;
    }
    return ReadFiltered(out, cap, got);
}

// Decodes into out behind the bytes held from the last call and filters
// them; cap >= kDirectRead.
Status StreamDecoder::ReadFiltered(uint8_t* out, size_t cap, size_t* got) {
    *got = 0;
    for (;;) {
        if (ended_) {
            // The last few bytes leave the filter as they are.
            if (held_size_ == 0) {
                return Status::End;
            }
            memcpy(out, held_, held_size_);
            *got = held_size_;
            held_size_ = 0;
            return Status::Ok;
        }
        memcpy(out, held_, held_size_);
        size_t fresh = 0;
        // The filter leaves at most 4 bytes over, so held_ cannot overflow and at least 12 bytes
        // of out are free here.
        Status status = lzma2_.Read(out + held_size_, cap - held_size_, &fresh);
        if (status == Status::End) {
            ended_ = true;
            continue;
        }
        if (status != Status::Ok) {
            return status;
        }
        const size_t have = held_size_ + fresh;
        const size_t done = X86Decode(&filter_, out, have);
        held_size_ = have - done;
        memcpy(held_, out + done, held_size_);
        // Nothing passes the filter while fewer than five bytes are in hand; the loop then decodes
        // more behind them.
        if (done != 0) {
            *got = done;
            return Status::Ok;
        }
    }
}

}  // namespace lzma
}  // namespace sfx
