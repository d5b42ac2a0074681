// The compressed side of a stream: bytes handed over by the caller in pieces,
// read one at a time (or in runs) by the decoders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {
namespace lzma {

// Where a stream's compressed bytes come from.
class Source {
public:
    // Points *data at the next piece of the stream (size > 0) and returns
    // true, or returns false when the stream has no bytes left (or they could
    // not be read: the source itself remembers why).
    virtual bool NextPiece(const uint8_t** data, size_t* size) = 0;

protected:
    ~Source() = default;
};

// Reads a Source. A budget, when set, is the number of bytes the reader may
// still take (an LZMA2 chunk's packed size); taking more sets Overrun().
// Running out of input sets Exhausted(). Either way Byte() returns 0 from
// then on, and the decoders check the flags at their next stop.
class InputCursor {
public:
    explicit InputCursor(Source* source) : source_(source) {}

    uint8_t Byte() {
        if (pos_ == end_ && !Refill()) {
            return 0;
        }
        return *pos_++;
    }

    // Copies up to size bytes to dest; returns how many (fewer only when a
    // flag is set).
    size_t Take(uint8_t* dest, size_t size);

    // The next budget bytes may be read, no more. NoLimit() lifts it.
    void Limit(size_t budget);
    void NoLimit() { Limit(kNoLimit); }
    // The budget is used up exactly.
    bool BudgetSpent() const { return pos_ == end_ && budget_ == 0; }

    // True when the source has no byte left at all.
    bool AtEnd();

    bool Exhausted() const { return exhausted_; }
    bool Overrun() const { return overrun_; }
    bool Failed() const { return exhausted_ || overrun_; }

private:
    static constexpr size_t kNoLimit = ~static_cast<size_t>(0);
    bool Refill();

    Source* source_;
    // The window [pos_, end_) is readable now; [rest_, rest_end_) is the
    // part of the current piece beyond the budget or not yet in the window.
    // end_ == rest_ always: the window is the front of the piece.
    const uint8_t* pos_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* rest_end_ = nullptr;
    size_t budget_ = kNoLimit;
    bool exhausted_ = false;
    bool overrun_ = false;
};

}  // namespace lzma
}  // namespace sfx
