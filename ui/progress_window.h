// The progress window (dialog 101, class "Progress") and its bar.
#pragma once

#include <windows.h>

namespace sfx {

// Sent by the archive reader: wParam is the percentage cut to 16 bits and
// sign-extended, lParam the percentage.
constexpr UINT WM_EXTRACT_PROGRESS = WM_USER + 100;

extern HWND ProgressWindow;
extern HWND PercentBar;

// Creates the drawing objects, registers class "Progress" and creates dialog
// 101 hidden.
void InitProgressWindow(HINSTANCE instance);

// Deletes the brushes and pens; does not destroy the window.
void FreeProgressResources();

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sfx
