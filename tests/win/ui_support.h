// Helpers for the window tests: a second thread that answers the modal
// dialogs the test thread sits in, and the progress window's reset.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/progress_window.h"

namespace ui_test {

// Runs work on a second thread from construction; the destructor waits for
// it. The test thread meanwhile runs a modal loop (a dialog or a message
// box), whose windows the work finds and drives with the GUI driver.
class HelperThread {
public:
    explicit HelperThread(std::function<void()> work);
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

private:
    static DWORD WINAPI Run(void* self);
    std::function<void()> work_;
    HANDLE thread_ = nullptr;
};

// Watches for a visible top-level window of this process with the class
// and caption while it lives. A window that turns up is recorded and closed
// with the given button, so that a call which should have shown nothing
// cannot hang the test.
class NoWindowWatch {
public:
    NoWindowWatch(const char* className, const char* caption, int closeButton);
    ~NoWindowWatch();
    // Stops watching; true when a window was seen.
    bool Finish();

private:
    HANDLE stop_;
    bool seen_ = false;
    bool finished_ = false;
    HelperThread* thread_ = nullptr;
};

// The progress window's state in the window tests, and the counters it shows
// (Window().Progress points to them). The process's instance is the stub's.
sfx::ProgressWindowState& Window();
sfx::ProgressState& Progress();

// Makes sure the progress window exists (created anew after a test destroyed
// it), hidden, with the bar at "0", the counters at 0 and no end-of-session
// action.
void ResetProgressWindow();

// Destroys the progress window, frees its drawing objects and unregisters its
// class, and removes the quit message that its destruction posts.
void DestroyProgressWindow();

}  // namespace ui_test
