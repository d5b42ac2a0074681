#include "ui/progress_update.h"

#include <windows.h>

#include "app/message_pump.h"
#include "ui/progress_window.h"

namespace sfx {

ProgressState Progress;

void UpdateProgress(int32_t part) {
    DrainMessageQueue();
    // The configuration block refuses a chunk total below 1; a message that
    // arrives before the block is read (the window exists from the start and
    // anyone may send it 1124) must not divide by zero, so it leaves the bar.
    if (HasProgressDenominator(Progress)) {
        const int32_t value = ComputeProgressValue(Progress, part);
        if (value != Progress.LastShown) {
            Progress.LastShown = value;
            char text[kProgressTextSize];
            FormatProgressValue(value, text);
            SetWindowTextA(PercentBar, text);
            InvalidateRect(PercentBar, nullptr, FALSE);
            UpdateWindow(PercentBar);
        }
    }
    UpdateWindow(ProgressWindow);
}

}  // namespace sfx
