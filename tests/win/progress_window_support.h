// The progress window as the window tests share it: its state, and its
// reset between tests.
#pragma once

#include <windows.h>

#include "ui/progress_window.h"

namespace sfx::test {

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

}  // namespace sfx::test
