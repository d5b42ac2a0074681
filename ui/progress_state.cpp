/*
 * Turns chunk counts into the overall percentage, and percentages into the bar's text and back.
 * BeginRecordSpan fixes the stretch of the scale that a record covers, and ComputeProgressValue
 * later places the current position within it. Sums run in 64 bits and Saturate limits the results
 * to 32.
 */
#include "ui/progress_state.h"

namespace sfx {

namespace {

constexpr int64_t kInt32Min = -2147483647 - 1;
constexpr int64_t kInt32Max = 2147483647;

int32_t Saturate(int64_t value) {
    if (value < kInt32Min) return static_cast<int32_t>(kInt32Min);
    if (value > kInt32Max) return static_cast<int32_t>(kInt32Max);
    return static_cast<int32_t>(value);
}

}  // namespace

bool HasProgressDenominator(const ProgressState& state) { return state.ChunksTotal >= 1; }

void BeginRecordSpan(ProgressState* state, int32_t chunkCount) {
    if (!HasProgressDenominator(*state)) {
        state->SpanStart = 0;
        state->SpanEnd = 0;
        return;
    }
    const int64_t done = state->ChunksDone;
    // With 10 chunks in total, 2 done and a record of 3, the span is 20 to 50.
    state->SpanStart = Saturate(done * 100 / state->ChunksTotal);
    state->SpanEnd = Saturate((done + chunkCount) * 100 / state->ChunksTotal);
}

int32_t ComputeProgressValue(const ProgressState& state, int32_t part) {
    // 64-bit division truncates toward zero like 32-bit division, so every
    // value that fits 32 bits comes out exactly as in 32-bit arithmetic.
    int64_t a = (static_cast<int64_t>(state.SpanEnd) - state.SpanStart) * 2;
    // For the span 20 to 50, part 50 and 3 of 10 chunks done, a is 60 / 3 * 50 / 100 = 10, b is
    // (30 - 20) / 3 = 3, and the result is 33. Each division truncates, so another order could
    // change the value.
    a = a / 3;
    a = a * part;
    a = a / 100;
    int64_t b = static_cast<int64_t>(state.ChunksDone) * 100;
    b = b / state.ChunksTotal;
    b = b - state.SpanStart;
    b = b / 3;
    return Saturate(a + b + state.SpanStart);
}

void FormatProgressValue(int32_t value, char (&text)[kProgressTextSize]) {
    constexpr int32_t kLargestShown = 9999999;
    constexpr int32_t kSmallestShown = -999999;
    if (value > kLargestShown) value = kLargestShown;
    if (value < kSmallestShown) value = kSmallestShown;
    // Digits backwards into a scratch buffer, then copied in order.
    char digits[kProgressTextSize];
    size_t count = 0;
    const bool negative = value < 0;
    // The limits above also make the negation possible: the smallest 32-bit number has no positive
    // counterpart.
    int32_t rest = negative ? -value : value;
    // The body runs at least once, so 0 gives the digit "0".
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    size_t out = 0;
    if (negative) text[out++] = '-';
    while (count > 0) text[out++] = digits[--count];
    text[out] = '\0';
}

int32_t ParseLeadingInt(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Stop growing once past the 32-bit range; Saturate limits it below.
        if (value <= kInt32Max) value = value * 10 + (*text - '0');
    }
    return Saturate(negative ? -value : value);
}

int32_t BarSplitPoint(int32_t percent, int32_t width) {
    const int64_t inner = static_cast<int64_t>(width) - 2;
    int64_t x = static_cast<int64_t>(percent) * inner / 100;
    if (x > inner) x = inner;
    // The lower limit comes last and so wins in a bar narrower than 4 pixels. At 0 % the result 2
    // leaves the dark part empty.
    if (x < 2) x = 2;
    return Saturate(x);
}

}  // namespace sfx
