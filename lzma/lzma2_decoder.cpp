/*
 * Turns a chunked stream into plain bytes through a ring that later matches copy from. Read opens
 * a chunk with NextChunk when the last one is used up, decodes one stretch that fits the chunk,
 * the caller's buffer and the ring, and copies it out. Start must come first, and the first chunk
 * with data must reset the dictionary. An error or the end is kept in status_ and returned by
 * later calls.
 */
#include "lzma/lzma2_decoder.h"

#include <cstring>

namespace sfx {
namespace lzma {

size_t DictionarySize(uint8_t dictionary_byte) {
    if (dictionary_byte > kMaxDictionaryByte) {
        return 0;
    }
    // Even bytes give powers of two and odd ones the sizes halfway between: 0 gives 2 << 11 =
    // 4096, 1 gives 3 << 11 = 6144.
    return static_cast<size_t>(2 | (dictionary_byte & 1)) << (dictionary_byte / 2 + 11);
}

void Lzma2Decoder::Start(Source* source, uint8_t* ring, size_t ring_size) {
    in_ = InputCursor(source);
    core_.SetRing(ring, ring_size);
    chunk_left_ = 0;
    stored_ = false;
    need_dictionary_reset_ = true;
    need_properties_ = true;
    status_ = Status::Ok;
}

// Reads a chunk's head and readies the decoder for its bytes.
Status Lzma2Decoder::NextChunk() {
    uint32_t control = in_.Byte();
    if (in_.Failed()) {
        return InputStatus();
    }
    if (control == 0x00) {
        return in_.AtEnd() ? Status::End : Status::Corrupt;
    }
    if (control == 0x01 || control >= 0xE0) {
        need_dictionary_reset_ = false;
        need_properties_ = true;
        core_.ResetDictionary();
    } else if (need_dictionary_reset_) {
        return Status::Corrupt;
    }

    if (control < 0x80) {
        if (control > 0x02) {
            return Status::Corrupt;
        }
        uint32_t size = in_.Byte() << 8;
        size |= in_.Byte();
        if (in_.Failed()) {
            return InputStatus();
        }
        stored_ = true;
        chunk_left_ = size + 1;
        in_.Limit(chunk_left_);
        return Status::Ok;
    }

    // Sizes are stored less one: control 0xE1 followed by two zero bytes means 0x10000 + 1 = 65537
    // bytes.
    uint32_t unpacked = (control & 0x1F) << 16;
    unpacked |= in_.Byte() << 8;
    unpacked |= in_.Byte();
    uint32_t packed = in_.Byte() << 8;
    packed |= in_.Byte();
    if (control >= 0xC0) {
        uint8_t properties = in_.Byte();
        if (!in_.Failed() && !core_.SetProperties(properties)) {
            return Status::Corrupt;
        }
        need_properties_ = false;
        core_.ResetState();
    } else if (need_properties_) {
        return Status::Corrupt;
    } else if (control >= 0xA0) {
        core_.ResetState();
    }
    if (in_.Failed()) {
        return InputStatus();
    }
    stored_ = false;
    chunk_left_ = unpacked + 1;
    // The packed size includes the five bytes StartRange reads, so the budget must be set first.
    in_.Limit(packed + 1);
    if (!core_.StartRange(&in_)) {
        return Status::Corrupt;
    }
    return in_.Failed() ? InputStatus() : Status::Ok;
}

Status Lzma2Decoder::Read(uint8_t* out, size_t cap, size_t* got) {
    *got = 0;
    if (status_ != Status::Ok) {
        return status_;
    }
    if (cap == 0) {
        return Status::Ok;
    }
    if (chunk_left_ == 0) {
        Status status = NextChunk();
        if (status != Status::Ok) {
            return Fail(status);
        }
    }

    core_.WrapIfFull();
    const size_t start = core_.Pos();
    size_t want = chunk_left_ < cap ? chunk_left_ : cap;
    // Stopping at the ring's end keeps the new bytes in one run for the memcpy below.
    if (want > core_.Room()) {
        want = core_.Room();
    }
    bool decoded = stored_ ? core_.Store(&in_, want) == want : core_.Decode(&in_, start + want);
    // Tested before decoded, because the zeros read past the end can also make Decode fail, and a
    // cut-off input must count as Truncated.
    if (in_.Failed()) {
        return Fail(InputStatus());
    }
    if (!decoded) {
        return Fail(Status::Corrupt);
    }
    const size_t made = core_.Pos() - start;
    chunk_left_ -= made;
    if (chunk_left_ == 0) {
        if (!in_.BudgetSpent() || (!stored_ && !core_.CleanEnd())) {
            return Fail(Status::Corrupt);
        }
        in_.NoLimit();
    }
    memcpy(out, core_.Ring() + start, made);
    *got = made;
    return Status::Ok;
}

}  // namespace lzma
}  // namespace sfx
