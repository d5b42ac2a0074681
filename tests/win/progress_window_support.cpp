/*
 * Holds one window state and one set of counters for the whole test process, each built on first
 * use. A reset reuses a live window; otherwise it tears down what is left and creates the window
 * again.
 */
#include "win/progress_window_support.h"

namespace sfx::test {

sfx::ProgressState& Progress() {
    static sfx::ProgressState progress;
    return progress;
}

sfx::ProgressWindowState& Window() {
    static sfx::ProgressWindowState window;
    return window;
}

void DestroyProgressWindow() {
    sfx::ProgressWindowState& window = Window();
    if (window.ProgressWindow != nullptr && IsWindow(window.ProgressWindow)) {
        DestroyWindow(window.ProgressWindow);
    }
    window.ProgressWindow = nullptr;
    window.PercentBar = nullptr;
    sfx::FreeProgressResources(&window);
    // Fails while a window of the class exists, so it follows DestroyWindow.
    UnregisterClassA("Progress", GetModuleHandleA(nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void ResetProgressWindow() {
    sfx::ProgressWindowState& window = Window();
    if (window.ProgressWindow == nullptr || !IsWindow(window.ProgressWindow)) {
        DestroyProgressWindow();
        sfx::InitProgressWindow(GetModuleHandleA(nullptr), &window);
    }
    window.Progress = &Progress();
    window.OnEndSession = nullptr;
    window.EndSessionContext = nullptr;
    ShowWindow(window.ProgressWindow, SW_HIDE);
    Progress() = sfx::ProgressState{};
    // Matches the zeroed LastShown, so an update that computes 0 repaints nothing.
    SetWindowTextA(window.PercentBar, "0");
}

}  // namespace sfx::test
