/*
 * Runs work on a second thread beside a modal loop, and looks for an unwanted window on such a
 * thread. NoWindowWatch owns a HelperThread whose loop ends once the stop event is set; deleting
 * the helper then waits for the thread, so seen_ is read only after its last write.
 */
#include "support/win/ui_thread.h"

#include "support/win/gui_driver.h"

namespace sfx::test {

HelperThread::HelperThread(std::function<void()> work) : work_(std::move(work)) {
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
    thread_ = new HelperThread([this, self, className, caption, closeButton] {
        // This wait is both the stop check and the 20 ms pause between two looks.
        while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
            HWND found = gui::FindTopWindow(self, className, caption, true);
            if (found != nullptr) {
                seen_ = true;
                gui::ClickButton(found, closeButton);
                gui::AnswerMessageBox(found, closeButton);
                gui::WaitForWindowGone(found, 5000);
            }
        }
    });
}

NoWindowWatch::~NoWindowWatch() {
    Finish();
    CloseHandle(stop_);
}

bool NoWindowWatch::Finish() {
    if (!finished_) {
        SetEvent(stop_);
        // The event must be set first, or the helper's endless wait would not return.
        delete thread_;
        thread_ = nullptr;
        finished_ = true;
    }
    return seen_;
}

}  // namespace sfx::test
