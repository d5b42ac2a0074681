/*
 * Runs work on a second thread while the test thread is blocked in a modal loop, and keeps one
 * progress window that the tests share. The window watch is built on the helper thread: an event
 * stops its polling, and joining the thread makes its result readable. The progress window and its
 * counters live in function statics, so their state carries over from test to test until it is
 * reset.
 */
#include "win/ui_support.h"

#include "gui/gui_driver.h"

namespace ui_test {

HelperThread::HelperThread(std::function<void()> work) : work_(std::move(work)) {
    // Comes after work_ is initialised, since the thread may call it at once.
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

HelperThread::~HelperThread() {
    if (thread_ == nullptr) return;
    // The work ends its dialog itself, and gives up after its own time-outs.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
}

DWORD WINAPI HelperThread::Run(void* self) {
    static_cast<HelperThread*>(self)->work_();
    return 0;
}

NoWindowWatch::NoWindowWatch(const char* className, const char* caption, int closeButton)
    : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    const DWORD self = GetCurrentProcessId();
    // The two strings are captured as pointers and must outlive the watch.
    thread_ = new HelperThread([this, self, className, caption, closeButton] {
        // The wait is both the 20 ms polling interval and the stop signal.
        while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
            HWND found = sfx::gui::FindTopWindow(self, className, caption, true);
            if (found != nullptr) {
                seen_ = true;
                sfx::gui::ClickButton(found, closeButton);
                sfx::gui::AnswerMessageBox(found, closeButton);
                sfx::gui::WaitForWindowGone(found, 5000);
            }
        }
    });
}

NoWindowWatch::~NoWindowWatch() {
    // The thread waits on stop_, so it must have ended before the handle is closed.
    Finish();
    CloseHandle(stop_);
}

bool NoWindowWatch::Finish() {
    if (!finished_) {
        SetEvent(stop_);
        // Deleting the helper joins its thread, so seen_ can be read below without a lock.
        delete thread_;
        thread_ = nullptr;
        finished_ = true;
    }
    return seen_;
}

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
    // Must follow DestroyWindow: a class can't be unregistered while a window of it exists.
    UnregisterClassA("Progress", GetModuleHandleA(nullptr));
    MSG msg;
    // A quit message left in the queue would end the next modal loop of this thread at once.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void ResetProgressWindow() {
    sfx::ProgressWindowState& window = Window();
    if (window.ProgressWindow == nullptr || !IsWindow(window.ProgressWindow)) {
        // Clears what a destroyed window left behind, so that the class can be registered anew.
        DestroyProgressWindow();
        sfx::InitProgressWindow(GetModuleHandleA(nullptr), &window);
    }
    window.Progress = &Progress();
    window.OnEndSession = nullptr;
    window.EndSessionContext = nullptr;
    ShowWindow(window.ProgressWindow, SW_HIDE);
    // Assigned in place, so the pointer stored above stays valid.
    Progress() = sfx::ProgressState{};
    SetWindowTextA(window.PercentBar, "0");
}

}  // namespace ui_test
