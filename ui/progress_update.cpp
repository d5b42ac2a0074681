#include "ui/progress_update.h"

#include <windows.h>

#include "win32/message_pump.h"
#include "ui/progress_window.h"

namespace sfx {

void UpdateProgress(ProgressWindowState& window, int32_t part) {
    ProgressState& progress = *window.Progress;
    DrainMessageQueue();
    // The configuration block refuses a chunk total below 1; a message that
    // arrives before the block is read (the window exists from the start and
    // anyone may send it 1124) must not divide by zero, so it leaves the bar.
    if (HasProgressDenominator(progress)) {
        const int32_t value = ComputeProgressValue(progress, part);
        if (value != progress.LastShown) {
            progress.LastShown = value;
            char text[kProgressTextSize];
            FormatProgressValue(value, text);
            // The text is stored without the button's own handling: with
            // Common Controls 6 that handling paints the bar at once, and the
            // update below would paint it a second time.
            DefWindowProcA(window.PercentBar, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            InvalidateRect(window.PercentBar, nullptr, FALSE);
            UpdateWindow(window.PercentBar);
        }
    }
    UpdateWindow(window.ProgressWindow);
}

}  // namespace sfx
