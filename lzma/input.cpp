/*
 * Serves compressed bytes from a window cut from the front of the source's current piece. When the
 * window runs dry, Refill moves it on within the piece or fetches the next piece, and charges the
 * whole window to the budget at once. Limit first gives the unread window back, so a new budget
 * counts from the next unread byte.
 */
#include "lzma/input.h"

#include <cstring>

namespace sfx {
namespace lzma {

bool InputCursor::Refill() {
    if (budget_ == 0) {
        overrun_ = true;
        return false;
    }
    if (end_ == rest_end_) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (exhausted_ || !source_->NextPiece(&data, &size) || size == 0) {
            exhausted_ = true;
            return false;
        }
        pos_ = end_ = data;
        rest_end_ = data + size;
    }
    size_t size = static_cast<size_t>(rest_end_ - end_);
    if (size > budget_) {
        size = budget_;
    }
    pos_ = end_;
    end_ += size;
    if (budget_ != kNoLimit) {
        budget_ -= size;
    }
    return true;
}

size_t InputCursor::Take(uint8_t* dest, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (pos_ == end_ && !Refill()) {
            break;
        }
        size_t run = static_cast<size_t>(end_ - pos_);
        if (run > size - done) {
            run = size - done;
        }
        memcpy(dest + done, pos_, run);
        pos_ += run;
        done += run;
    }
    return done;
}

void InputCursor::Limit(size_t budget) {
    // The unread part of the window goes back to the piece.
    end_ = pos_;
    budget_ = budget;
}

bool InputCursor::AtEnd() {
    NoLimit();
    if (pos_ != end_ || end_ != rest_end_) {
        return false;
    }
    // At the true end this sets exhausted_; otherwise the piece just fetched stays readable.
    return !Refill();
}

}  // namespace lzma
}  // namespace sfx
