// Driving the stub's windows from a test: finding top-level windows by
// process, class and caption, answering message boxes, typing into edit
// fields, pressing keys, and taking screenshots.
//
// Everything here posts or sends window messages, so it works on windows of
// another process (the stub) as well as on a modal loop running on another
// thread of the test process.
#pragma once

#include <windows.h>

#include <string>

#include "support/win/png_writer.h"

namespace sfx::gui {

// The class of dialogs and message boxes.
constexpr char kDialogClass[] = "#32770";
// Caption of every message box of the stub.
constexpr char kMessageBoxCaption[] = "Korvane self-extracting EXE";
// Caption of the progress window and of the password dialog.
constexpr char kWindowCaption[] = "Korvane self-extracting exe";
constexpr char kProgressClass[] = "Progress";
// Controls: the password edit field, the percentage bar, the text of a
// message box.
constexpr int kPasswordEditId = 104;
constexpr int kPercentBarId = 1000;
constexpr int kMessageBoxTextId = 0xFFFF;

// A top-level window of the process (0: any process) whose class and caption
// are the given ones (null: any). Class names compare without regard to case,
// captions exactly. With visibleOnly, hidden windows are passed over.
HWND FindTopWindow(DWORD processId, const char* className, const char* caption,
                   bool visibleOnly = false);

// The same, polling until the window turns up or timeoutMs has passed.
HWND WaitForTopWindow(DWORD processId, const char* className, const char* caption,
                      DWORD timeoutMs, bool visibleOnly = true);

// Polls until the window is destroyed or hidden.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

// Polls until condition() holds; false after timeoutMs.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
}

// Window text by WM_GETTEXT (with a time-out, so a hung window cannot hang
// the test).
std::string WindowText(HWND window);
// Replaces the text by WM_SETTEXT; bypasses an edit field's length limit.
bool SetWindowTextTo(HWND window, const char* text);
// Text length by WM_GETTEXTLENGTH.
int WindowTextLength(HWND window);

// Types text into a window character by character (posted WM_CHAR), as the
// keyboard would after translation; an edit field applies its limit.
void TypeText(HWND window, const char* text);

// Presses and releases a virtual key on a window (posted WM_KEYDOWN and
// WM_KEYUP). A dialog's modal loop runs the keys of its controls through
// IsDialogMessage: Enter presses the default button, Escape sends IDCANCEL.
void PressKey(HWND window, UINT virtualKey);

// Clicks a dialog's button by BM_CLICK, as the mouse would.
bool ClickButton(HWND dialog, int buttonId);

// Answers a message box: WM_COMMAND with the button's id (IDYES, IDNO ...).
void AnswerMessageBox(HWND box, int buttonId);

// The text shown by a message box.
std::string MessageBoxText(HWND box);

// Moves a window (of any process) to x, y and keeps it above the others, so
// that the windows of tests running at the same time, which all come up
// centred, cannot cover it while it is captured from the screen.
bool MoveWindowAside(HWND window, int x, int y);

// The window's rectangle as shown on the screen, copied from the screen.
// The window must be visible and not covered.
bool CaptureWindow(HWND window, Image* image);

// Folder of the build tree that receives screenshots (created on demand),
// as a Windows path with a closing backslash.
std::string ScreenshotDir();

// CaptureWindow and SavePng into ScreenshotDir() under name (".png" added).
bool SaveWindowScreenshot(HWND window, const std::string& name);

}  // namespace sfx::gui
