// Helpers for tests that sit in a modal loop (a dialog or a message box) on
// the test thread: a second thread that drives the loop's windows, and a
// watch that a window which should not come does not hang the test.
#pragma once

#include <windows.h>

#include <functional>

namespace sfx::test {

// Runs work on a second thread from construction; the destructor waits for
// it. The test thread meanwhile runs a modal loop, whose windows the work
// finds and drives with the GUI driver.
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
    NoWindowWatch(const NoWindowWatch&) = delete;
    NoWindowWatch& operator=(const NoWindowWatch&) = delete;
    // Stops watching; true when a window was seen.
    bool Finish();

private:
    HANDLE stop_;
    bool seen_ = false;
    bool finished_ = false;
    HelperThread* thread_ = nullptr;
};

}  // namespace sfx::test
