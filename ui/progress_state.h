// The counters behind the overall percentage, its computation, and the text
// forms of a percentage shared by the bar's writer and its painter. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

struct ProgressState {
    int32_t ChunksDone = 0;
    int32_t ChunksTotal = 0;
    int32_t SpanStart = 0;
    int32_t SpanEnd = 0;
    int32_t LastShown = 0;
};

// Sets the span of a record of chunkCount chunks from ChunksDone, which still
// counts only the earlier records. Without a chunk total (below 1) both ends
// are 0.
void BeginRecordSpan(ProgressState* state, int32_t chunkCount);

// True when the state has a chunk total to divide by (at least 1).
bool HasProgressDenominator(const ProgressState& state);

// The overall percentage for the current record's expansion at part percent:
// a third of the span for copying, two thirds for expanding, in exactly the
// order of truncating signed divisions the bar has always used. The state
// must have a denominator. Intermediate values are held in 64 bits, so a
// block whose chunk total is far too small cannot overflow them; the result
// is then limited to the 32-bit range.
int32_t ComputeProgressValue(const ProgressState& state, int32_t part);

// The bar's text: a decimal number of at most 7 characters and a terminator.
constexpr size_t kProgressTextSize = 8;

// Writes value as a decimal number (minus sign for negatives, no leading
// zeros or blanks). Values that need more than 7 characters, which only a
// chunk total far below the real one can produce, are shown as the nearest
// value that fits: 9999999 or -999999.
void FormatProgressValue(int32_t value, char (&text)[kProgressTextSize]);

// The leading decimal integer of a text, as the painting reads the bar's
// text back: optional blanks and tabs, an optional sign, then digits; 0 when
// there are none. Values beyond the 32-bit range are limited to it.
int32_t ParseLeadingInt(const char* text);

// Where the bar turns from dark to light for percentage p in a bar of width
// pixels: p * (width - 2) / 100, kept inside the inner rectangle (2 to
// width - 2) so that the fills never cover the frame, also for 0 % and for
// values outside 0 to 100.
int32_t BarSplitPoint(int32_t percent, int32_t width);

}  // namespace sfx
