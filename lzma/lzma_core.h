// The LZMA symbol decoder: a range decoder, the adaptive bit models and the
// dictionary as a ring buffer that the caller owns. It decodes one LZMA
// chunk of an LZMA2 stream at a time (the chunk layer sets its sizes), so
// the end-of-stream marker counts as damage here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzma/input.h"

namespace sfx {
namespace lzma {

class LzmaCore {
public:
    // The ring: size bytes at ring, a multiple of 16 and at least 4096.
    void SetRing(uint8_t* ring, size_t size) {
        ring_ = ring;
        ring_size_ = size;
    }

    // Empties the dictionary (nothing before this point may be referenced).
    void ResetDictionary();
    // Sets the literal context, literal position and position bits from
    // their packed byte ((pb * 5 + lp) * 9 + lc); false when out of range or
    // lc + lp > 4.
    bool SetProperties(uint8_t packed);
    // Resets the models, the state and the repeated distances.
    void ResetState();

    // Starts a chunk's range decoder (5 bytes, the first one 0); false when
    // that byte is not 0.
    bool StartRange(InputCursor* in);
    // Decodes symbols into the ring until Pos() reaches limit (at most the
    // ring size). A match may end past limit: the rest is kept for the next
    // call. False on a symbol that cannot be (a distance beyond the
    // dictionary, an end marker). Input flags are the caller's to check.
    bool Decode(InputCursor* in, size_t limit);
    // Copies size stored bytes (at most Room()) from in into the ring;
    // returns how many.
    size_t Store(InputCursor* in, size_t size);

    // True when the chunk may end here: no match half copied and the range
    // decoder's code at 0.
    bool CleanEnd() const { return pending_ == 0 && code_ == 0; }

    // The write position in the ring. At the ring end it wraps to 0; call
    // WrapIfFull() before writing.
    size_t Pos() const { return pos_; }
    void WrapIfFull() {
        if (pos_ == ring_size_) {
            pos_ = 0;
            wrapped_ = true;
        }
    }
    size_t Room() const { return ring_size_ - pos_; }
    const uint8_t* Ring() const { return ring_; }

    // Bit model layout: the offsets of each group in probs_.
    enum : uint32_t {
        kStates = 12,
        kPosStatesMax = 16,
        kIsMatch = 0,
        kIsRep = kIsMatch + kStates * kPosStatesMax,
        kIsRepG0 = kIsRep + kStates,
        kIsRepG1 = kIsRepG0 + kStates,
        kIsRepG2 = kIsRepG1 + kStates,
        kIsRep0Long = kIsRepG2 + kStates,
        kPosSlot = kIsRep0Long + kStates * kPosStatesMax,
        kSpecPos = kPosSlot + 4 * 64,
        kAlign = kSpecPos + 115,
        kLenCoder = kAlign + 16,
        kLenSize = 2 + 2 * kPosStatesMax * 8 + 256,
        kRepLenCoder = kLenCoder + kLenSize,
        kLiteral = kRepLenCoder + kLenSize,
        kProbCount = kLiteral + 0x300 * 16,
    };

private:
    uint16_t probs_[kProbCount];
    uint8_t* ring_ = nullptr;
    size_t ring_size_ = 0;
    size_t pos_ = 0;
    bool wrapped_ = false;
    uint32_t range_ = 0;
    uint32_t code_ = 0;
    uint32_t state_ = 0;
    uint32_t rep_[4] = {};
    uint32_t pending_ = 0;  // bytes of the current match still to copy
    uint32_t lc_ = 3;
    uint32_t lp_mask_ = 0;
    uint32_t pb_mask_ = 3;
};

}  // namespace lzma
}  // namespace sfx
