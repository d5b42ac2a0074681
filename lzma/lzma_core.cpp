/*
 * Decodes range-coded symbols into a ring that is both output and history. ResetDictionary,
 * SetProperties and ResetState prepare the position, contexts and models; StartRange then loads a
 * chunk's registers, and Decode runs up to a limit and may be called again until the chunk is
 * done. Registers, state, repeat distances and a half-copied match carry over between those calls.
 * Store puts plain bytes into the same ring, so later matches can reach them too.
 */
#include "lzma/lzma_core.h"

#include <cstring>

namespace sfx {
namespace lzma {

namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kModelBits = 11;
constexpr uint32_t kMoveBits = 5;
constexpr uint32_t kMinMatch = 2;
constexpr uint32_t kFirstDirectSlot = 14;  // slots from here on code direct bits

// The range decoder's registers, held in locals while a chunk decodes.
struct Range {
    uint32_t range;
    uint32_t code;
    InputCursor* in;

    void Normalize() {
        // One byte is enough: models stay between 31 and 2017, so a single bit leaves range above
        // 1 << 17.
        if (range < kTop) {
            range <<= 8;
            code = (code << 8) | in->Byte();
        }
    }

    uint32_t Bit(uint16_t* model) {
        uint32_t p = *model;
        // p is the chance of a 0, out of 2048. From 1024, a 0 moves it to 1024 + 32 = 1056 and a 1
        // to 992, so the likelier bit comes to cost less range.
        uint32_t bound = (range >> kModelBits) * p;
        uint32_t bit;
        if (code < bound) {
            range = bound;
            *model = static_cast<uint16_t>(p + (((1u << kModelBits) - p) >> kMoveBits));
            bit = 0;
        } else {
            range -= bound;
            code -= bound;
            *model = static_cast<uint16_t>(p - (p >> kMoveBits));
            bit = 1;
        }
        Normalize();
        return bit;
    }

    // A bit tree, most significant bit first; models indexed from 1.
    uint32_t Tree(uint16_t* models, uint32_t bits) {
        // The leading 1 records the depth, so each prefix has its own model. Bits 1, 0, 1 take m
        // through 3, 6 and 13, and 13 - 8 = 5.
        uint32_t m = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            m = (m << 1) | Bit(models + m);
        }
        return m - (1u << bits);
    }

    // A bit tree, least significant bit first.
    uint32_t Reverse(uint16_t* models, uint32_t bits) {
        uint32_t m = 1;
        uint32_t value = 0;
        for (uint32_t i = 0; i < bits; ++i) {
            uint32_t bit = Bit(models + m);
            m = (m << 1) | bit;
            value |= bit << i;
        }
        return value;
    }

    // Bits of fixed probability one half.
    uint32_t Direct(uint32_t bits) {
        uint32_t value = 0;
        do {
            range >>= 1;
            code -= range;
            uint32_t mask = 0u - (code >> 31);  // all ones when code went below 0
            code += range & mask;
            value = (value << 1) + (mask + 1);
            Normalize();
        } while (--bits != 0);
        return value;
    }

    // A match length less kMinMatch: 3 bits below 8, 3 more bits below 16,
    // else 8 bits.
    uint32_t Length(uint16_t* coder, uint32_t pos_state) {
        // The models are two choice bits, 16 trees of 8 for each of the two short ranges, and one
        // tree of 256 for all positions: 2 + 128 + 128 + 256 = 514, which is kLenSize.
        if (Bit(coder) == 0) {
            return Tree(coder + 2 + pos_state * 8, 3);
        }
        if (Bit(coder + 1) == 0) {
            return 8 + Tree(coder + 2 + LzmaCore::kPosStatesMax * 8 + pos_state * 8, 3);
        }
        return 16 + Tree(coder + 2 + 2 * LzmaCore::kPosStatesMax * 8, 8);
    }
};

}  // namespace

void LzmaCore::ResetDictionary() {
    pos_ = 0;
    wrapped_ = false;
    pending_ = 0;
    // The byte before the first one counts as 0 for the literal context.
    ring_[ring_size_ - 1] = 0;
}

bool LzmaCore::SetProperties(uint8_t packed) {
    if (packed >= 9 * 5 * 5) {
        return false;
    }
    uint32_t lc = packed % 9;
    packed = static_cast<uint8_t>(packed / 9);
    uint32_t lp = packed % 5;
    uint32_t pb = packed / 5;
    // probs_ has room for 16 literal contexts, and 1 << (lc + lp) are needed. A packed byte of 93
    // gives lc 3, lp 0 and pb 2, so the masks become 0 and 3.
    if (lc + lp > 4) {
        return false;
    }
    lc_ = lc;
    lp_mask_ = (1u << lp) - 1;
    pb_mask_ = (1u << pb) - 1;
    return true;
}

void LzmaCore::ResetState() {
    for (uint32_t i = 0; i < kProbCount; ++i) {
        probs_[i] = 1u << (kModelBits - 1);
    }
    state_ = 0;
    rep_[0] = rep_[1] = rep_[2] = rep_[3] = 0;
    pending_ = 0;
}

bool LzmaCore::StartRange(InputCursor* in) {
    bool zero_first = in->Byte() == 0;
    code_ = 0;
    for (int i = 0; i < 4; ++i) {
        code_ = (code_ << 8) | in->Byte();
    }
    range_ = 0xFFFFFFFFu;
    return zero_first;
}

size_t LzmaCore::Store(InputCursor* in, size_t size) {
    size_t got = in->Take(ring_ + pos_, size);
    pos_ += got;
    return got;
}

// Registers and state are kept in locals and written back after the loop, so a way out must break,
// not return. rep_[1] to rep_[3] change in place. A match cut off by limit leaves its remaining
// length in pending_, and the next call resumes it before decoding a symbol.
bool LzmaCore::Decode(InputCursor* in, size_t limit) {
    Range rc{range_, code_, in};
    uint8_t* const ring = ring_;
    const size_t size = ring_size_;
    size_t pos = pos_;
    uint32_t state = state_;
    uint32_t rep0 = rep_[0];
    uint32_t len = pending_;
    bool ok = true;

    for (;;) {
        if (len != 0) {
            // Copy (the rest of) a match from rep0 + 1 bytes back.
            size_t n = limit - pos;
            if (n > len) {
                n = len;
            }
            len -= static_cast<uint32_t>(n);
            // The source may wrap to the ring's far end: pos 2 with rep0 4 in a ring of 4096 gives
            // 4093.
            size_t from = pos >= rep0 + 1u ? pos - rep0 - 1 : pos + size - rep0 - 1;
            if (from < pos && pos - from >= n) {
                // Source behind and clear of the destination: no overlap.
                memcpy(ring + pos, ring + from, n);
                pos += n;
            } else {
                // An overlapping source must go byte by byte: with rep0 at 0, each step copies the
                // byte just written.
                while (n-- != 0) {
                    ring[pos++] = ring[from++];
                    if (from == size) {
                        from = 0;
                    }
                }
            }
        }
        if (pos >= limit) {
            break;
        }

        // The ring size is a multiple of 16, so after a wrap the low bits of pos still match the
        // position counted from the dictionary reset.
        const uint32_t pos_state = static_cast<uint32_t>(pos) & pb_mask_;
        const size_t filled = wrapped_ ? size : pos;  // bytes a distance may reach
        if (rc.Bit(&probs_[kIsMatch + (state << 4) + pos_state]) == 0) {
            // A literal, coded in the context of the previous byte and the
            // position; after a match, also of the byte at rep0.
            const uint8_t prev = ring[(pos == 0 ? size : pos) - 1];
            uint16_t* models = &probs_[kLiteral + 0x300 * ((((static_cast<uint32_t>(pos) & lp_mask_) << lc_) +
                                                            (static_cast<uint32_t>(prev) >> (8 - lc_))))];
            uint32_t symbol = 1;
            if (state >= 7) {
                size_t at = pos >= rep0 + 1u ? pos - rep0 - 1 : pos + size - rep0 - 1;
                uint32_t match_byte = ring[at];
                // While the literal agrees with the byte at rep0, that byte's next bit picks the
                // models at 0x100 or 0x200; the first difference drops to the plain ones.
                do {
                    uint32_t match_bit = (match_byte >> 7) & 1;
                    match_byte <<= 1;
                    uint32_t bit = rc.Bit(&models[((1 + match_bit) << 8) + symbol]);
                    symbol = (symbol << 1) | bit;
                    if (bit != match_bit) {
                        break;
                    }
                } while (symbol < 0x100);
            }
            while (symbol < 0x100) {
                symbol = (symbol << 1) | rc.Bit(&models[symbol]);
            }
            ring[pos++] = static_cast<uint8_t>(symbol);
            state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
            continue;
        }

        if (rc.Bit(&probs_[kIsRep + state]) == 0) {
            // A new match: length, then distance.
            rep_[3] = rep_[2];
            rep_[2] = rep_[1];
            rep_[1] = rep0;
            uint32_t length = rc.Length(&probs_[kLenCoder], pos_state);
            state = state < 7 ? 7 : 10;
            uint32_t len_state = length < 3 ? length : 3;
            uint32_t slot = rc.Tree(&probs_[kPosSlot + (len_state << 6)], 6);
            uint32_t dist;
            if (slot < 4) {
                dist = slot;
            } else {
                uint32_t direct = (slot >> 1) - 1;
                dist = (2 | (slot & 1)) << direct;
                if (slot < kFirstDirectSlot) {
                    // Slot 10 has 4 extra bits on a base of 32, so dist is 32 to 47. Subtracting
                    // slot packs the trees together: slot 13 ends at 96 - 13 + 31 = 114, the last
                    // of the 115 models.
                    dist += rc.Reverse(&probs_[kSpecPos + dist - slot], direct);
                } else {
                    dist += rc.Direct(direct - 4) << 4;
                    dist += rc.Reverse(&probs_[kAlign], 4);
                }
            }
            // The end marker (all ones) has no place inside a chunk.
            if (dist >= filled) {
                ok = false;
                break;
            }
            rep0 = dist;
            len = length + kMinMatch;
            continue;
        }

        // Repeat distances need no other check: they are 0 after a state reset or have passed the
        // test above, and the dictionary shrinks only at a reset. Just the empty dictionary
        // remains, where even distance 0 has no byte.
        if (filled == 0) {
            ok = false;
            break;
        }
        if (rc.Bit(&probs_[kIsRepG0 + state]) == 0) {
            if (rc.Bit(&probs_[kIsRep0Long + (state << 4) + pos_state]) == 0) {
                // One byte from rep0.
                state = state < 7 ? 9 : 11;
                size_t at = pos >= rep0 + 1u ? pos - rep0 - 1 : pos + size - rep0 - 1;
                ring[pos] = ring[at];
                ++pos;
                continue;
            }
        } else {
            uint32_t dist;
            if (rc.Bit(&probs_[kIsRepG1 + state]) == 0) {
                dist = rep_[1];
            } else {
                if (rc.Bit(&probs_[kIsRepG2 + state]) == 0) {
                    dist = rep_[2];
                } else {
                    dist = rep_[3];
                    rep_[3] = rep_[2];
                }
                rep_[2] = rep_[1];
            }
            // The chosen distance moves to the front: picking the third of A, B, C, D gives C, A,
            // B, D.
            rep_[1] = rep0;
            rep0 = dist;
        }
        len = rc.Length(&probs_[kRepLenCoder], pos_state) + kMinMatch;
        state = state < 7 ? 8 : 11;
    }

    range_ = rc.range;
    code_ = rc.code;
    pos_ = pos;
    state_ = state;
    rep_[0] = rep0;
    pending_ = len;
    return ok;
}

}  // namespace lzma
}  // namespace sfx
