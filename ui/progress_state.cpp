#include "ui/progress_state.h"

namespace sfx {

void BeginRecordSpan(ProgressState* state, int32_t chunkCount) {
    state->SpanStart = state->ChunksDone * 100 / state->ChunksTotal;
    state->SpanEnd = (state->ChunksDone + chunkCount) * 100 / state->ChunksTotal;
}

int32_t ComputeProgressValue(const ProgressState& state, int32_t part) {
    int32_t a = (state.SpanEnd - state.SpanStart) * 2;
    a = a / 3;
    a = a * part;
    a = a / 100;
    int32_t b = state.ChunksDone * 100;
    b = b / state.ChunksTotal;
    b = b - state.SpanStart;
    b = b / 3;
    return a + b + state.SpanStart;
}

}  // namespace sfx
