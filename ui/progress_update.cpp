#include "ui/progress_update.h"

#include <windows.h>

#include "app/message_pump.h"
#include "ui/progress_window.h"

namespace sfx {

ProgressState Progress;

void UpdateProgress(int32_t part) {
    DrainMessageQueue();
    const int32_t value = ComputeProgressValue(Progress, part);
    if (value != Progress.LastShown) {
        Progress.LastShown = value;
        char text[8];
        wsprintfA(text, "%d", value);
        SetWindowTextA(PercentBar, text);
        InvalidateRect(PercentBar, nullptr, FALSE);
        UpdateWindow(PercentBar);
    }
    UpdateWindow(ProgressWindow);
}

}  // namespace sfx
