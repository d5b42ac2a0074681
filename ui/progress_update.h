// Drains the message queue and shows the overall percentage when it changed.
#pragma once

#include <cstdint>

#include "ui/progress_state.h"

namespace sfx {

extern ProgressState Progress;

void UpdateProgress(int32_t part);

}  // namespace sfx
