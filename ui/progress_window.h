// The progress window (dialog 101, class "Progress") and its two-colour bar.
#pragma once

#include <windows.h>

#include "ui/progress_state.h"

namespace sfx {

// Sent by the archive reader: wParam is the percentage cut to 16 bits and
// sign-extended, lParam the percentage.
constexpr UINT WM_EXTRACT_PROGRESS = WM_USER + 100;

enum FramePen { kHighlightPen, kFacePen, kShadowPen, kTextPen, kFramePenCount };

// Called when Windows ends the session while the window exists.
using EndSessionFn = void (*)(void* context);

// The progress window's state. The window finds it through its
// GWLP_USERDATA, so it must outlive the window.
struct ProgressWindowState {
    HWND ProgressWindow = nullptr;
    HWND PercentBar = nullptr;
    // Drawing objects, alive from InitProgressWindow to FreeProgressResources.
    HBRUSH FaceBrush = nullptr;
    HBRUSH WhiteBrush = nullptr;
    HBRUSH DarkBlueBrush = nullptr;
    HPEN FramePens[kFramePenCount] = {};
    // The counters the bar shows; owned by the run.
    ProgressState* Progress = nullptr;
    // What WM_ENDSESSION does before the window goes: remove what was extracted.
    EndSessionFn OnEndSession = nullptr;
    void* EndSessionContext = nullptr;
};

constexpr COLORREF kBarWhite = RGB(255, 255, 255);
constexpr COLORREF kBarDarkBlue = RGB(0, 0, 128);

// Creates the drawing objects, registers class "Progress" and creates dialog
// 101 hidden, in textLanguage (0: as Windows finds it), attached to state.
// Nothing is tested: without a window the handles stay null.
void InitProgressWindow(HINSTANCE instance, ProgressWindowState* state, WORD textLanguage = 0);

// The state that InitProgressWindow attached to the window; null before.
ProgressWindowState* ProgressStateOf(HWND window);

// Deletes the three brushes and the frame pens; does not destroy the window.
void FreeProgressResources(ProgressWindowState* state);

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the bar control item->hwndItem into item->hDC: a sunken frame, the
// dark-blue part up to the percentage in the control's text, the white rest,
// and the label "<text> %" in white on blue and blue on white.
void PaintProgressBar(const ProgressWindowState& state, const DRAWITEMSTRUCT* item);

// Two-pixel sunken frame inside (l, t, r, b): shadow and text pens along the
// top and left, highlight and face pens along the bottom and right. Leaves
// the last pen selected.
void DrawSunkenFrame(const ProgressWindowState& state, HDC dc, const RECT& rect);

// The four frame pens from the system colours of the moment, and their
// release (null handles are skipped and every handle is left null).
void CreateFramePens(ProgressWindowState* state);
void DeleteFramePens(ProgressWindowState* state);

// Moves a window to the centre of the screen, keeping its size.
void CentreWindowOnScreen(HWND window);

}  // namespace sfx
