// Drains the message queue and shows the overall percentage when it changed.
#pragma once

#include <cstdint>

#include "ui/progress_window.h"

namespace sfx {

// Dispatches every queued message of the thread, then computes the overall
// percentage for the current record at part percent; when it differs from
// the last one shown, writes it as the bar's text and repaints the bar. The
// progress window is updated in every case.
void UpdateProgress(ProgressWindowState& window, int32_t part);

}  // namespace sfx
