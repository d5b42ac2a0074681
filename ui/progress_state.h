// The counters behind the overall percentage and its computation. Portable.
#pragma once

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
// counts only the earlier records. ChunksTotal must be at least 1.
void BeginRecordSpan(ProgressState* state, int32_t chunkCount);

// The overall percentage for the current record's expansion at part percent:
// a third of the span for copying, two thirds for expanding, in exactly the
// order of truncating signed divisions the bar has always used.
int32_t ComputeProgressValue(const ProgressState& state, int32_t part);

}  // namespace sfx
