#include "ui/progress_window.h"

#include "res/resource_ids.h"

namespace sfx {

HWND ProgressWindow;
HWND PercentBar;

// Minimal window for now: class and hidden dialog; painting comes later.
LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void InitProgressWindow(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressWndProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_BOX));
    wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "Progress";
    RegisterClassA(&wc);
    ProgressWindow = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, nullptr, 0);
    PercentBar = GetDlgItem(ProgressWindow, IDC_PERCENT_BAR);
}

void FreeProgressResources() {}

}  // namespace sfx
