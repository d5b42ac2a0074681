/*
 * Creates the progress window with its pens and brushes, handles its messages and paints its bar.
 * The state is attached only after the window exists, so handlers that use it test for null first.
 * WM_EXTRACT_PROGRESS leads to UpdateProgress, which stores the percentage as the bar's text;
 * WM_DRAWITEM reads that text back and paints from it. The pens and brushes must last as long as
 * the window, since painting and the class background use them.
 */
#include "ui/progress_window.h"

#include "res/resource_ids.h"
#include "ui/progress_state.h"
#include "ui/progress_update.h"
#include "win32/text_language.h"

namespace sfx {

namespace {

constexpr char kProgressClassName[] = "Progress";
// The bar's text is at most 24 characters; the label adds " %".
constexpr int kBarTextSize = 25;
constexpr int kLabelSize = kBarTextSize + 2;

// Draws two joined segments, from point 0 over point 1 to point 2. LineTo leaves out the final
// pixel, and the pen stays selected in dc.
void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1, int x2, int y2) {
    SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

void DeleteBrush(HBRUSH* brush) {
    if (*brush != nullptr) DeleteObject(*brush);
    *brush = nullptr;
}

}  // namespace

void CentreWindowOnScreen(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // SM_CXSCREEN and SM_CYSCREEN measure the primary monitor, so the window goes there.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(window, x, y, width, height, TRUE);
}

void CreateFramePens(ProgressWindowState* state) {
    HPEN* pens = state->FramePens;
    pens[kHighlightPen] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    pens[kFacePen] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    pens[kShadowPen] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    pens[kTextPen] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
}

void DeleteFramePens(ProgressWindowState* state) {
    for (HPEN& pen : state->FramePens) {
        if (pen != nullptr) DeleteObject(pen);
        pen = nullptr;
    }
}

void DrawSunkenFrame(const ProgressWindowState& state, HDC dc, const RECT& r) {
    const HPEN* pens = state.FramePens;
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    // The order matters where lines meet: the highlight line repaints the corner (l, b) at which
    // the shadow line began. The face line is drawn towards t but stops at t + 1, sparing the
    // shadow along the top.
    Line(dc, pens[kShadowPen], l, b, l, t, rt, t);
    Line(dc, pens[kTextPen], l + 1, b - 1, l + 1, t + 1, rt - 1, t + 1);
    Line(dc, pens[kHighlightPen], l, b, rt, b, rt, t);
    Line(dc, pens[kFacePen], l + 1, b - 1, rt - 1, b - 1, rt - 1, t);
}

void PaintProgressBar(const ProgressWindowState& state, const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT client;
    GetClientRect(item->hwndItem, &client);
    const int width = client.right;
    const int height = client.bottom;

    // The frame's edges are pixel positions, not exclusive bounds: a bar 200 wide has its last
    // column at 199.
    const RECT frame = {0, 0, width - 1, height - 1};
    DrawSunkenFrame(state, dc, frame);

    char label[kLabelSize] = {};
    int textLength = GetWindowTextA(item->hwndItem, label, kBarTextSize);
    // Keeps the writes at textLength to textLength + 2 inside label, whatever length is reported.
    if (textLength < 0 || textLength >= kBarTextSize) textLength = 0;
    label[textLength] = '\0';
    const int32_t percent = ParseLeadingInt(label);
    // The blank replaces the terminator, so "42" becomes "42 %". The longest text, 24 characters,
    // fills the 27 bytes exactly with its suffix and new terminator.
    label[textLength] = ' ';
    label[textLength + 1] = '%';
    label[textLength + 2] = '\0';
    const int labelLength = textLength + 2;

    // At 50 % in a bar 202 wide the split is 100: dark covers 2 to 100, light 100 to 200.
    const int split = BarSplitPoint(percent, width);
    const RECT dark = {2, 2, split, height - 2};
    const RECT light = {split, 2, width - 2, height - 2};
    FillRect(dc, &dark, state.DarkBlueBrush);
    FillRect(dc, &light, state.WhiteBrush);

    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, label, labelLength, &extent);
    const int tx = (width - 2 - extent.cx) / 2;
    const int ty = (height - 2 - extent.cy) / 2;

    // The label is drawn twice at the same place, each time clipped to one part, so a digit lying
    // across the split changes colour within itself.
    SetBkColor(dc, kBarDarkBlue);
    SetTextColor(dc, kBarWhite);
    ExtTextOutA(dc, tx, ty, ETO_OPAQUE | ETO_CLIPPED, &dark, label, labelLength, nullptr);
    SetBkColor(dc, kBarWhite);
    SetTextColor(dc, kBarDarkBlue);
    ExtTextOutA(dc, tx, ty, ETO_OPAQUE | ETO_CLIPPED, &light, label, labelLength, nullptr);
}

ProgressWindowState* ProgressStateOf(HWND window) {
    return reinterpret_cast<ProgressWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until InitProgressWindow has attached the state, that is during
    // the window's creation.
    ProgressWindowState* state = ProgressStateOf(window);
    switch (message) {
        case WM_CREATE:
            CentreWindowOnScreen(window);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION:
            // Agrees to the end of the session but removes nothing yet, since another program may
            // still refuse it; WM_ENDSESSION with a nonzero wParam confirms it.
            return 1;
        case WM_ENDSESSION:
            // Windows is logging off or shutting down: remove what was
            // extracted, wherever the run happens to be.
            if (wParam != 0 && state != nullptr) {
                // The clean-up has to finish within this message, because Windows may end the
                // process once it returns.
                if (state->OnEndSession != nullptr) state->OnEndSession(state->EndSessionContext);
                DestroyWindow(state->ProgressWindow);
            }
            return 0;
        case WM_SETCURSOR:
            // Over the whole window, the controls included.
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            // A nonzero result keeps the controls from setting a cursor of their own.
            return 1;
        case WM_DRAWITEM: {
            if (state == nullptr) break;
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Painting leaves one of the state's pens selected. RestoreDC takes it out again, as
            // DeleteObject cannot delete a selected pen, and puts the text colours back.
            const int saved = SaveDC(item->hDC);
            PaintProgressBar(*state, item);
            RestoreDC(item->hDC, saved);
            break;
        }
        case WM_EXTRACT_PROGRESS:
            if (state != nullptr && state->Progress != nullptr) {
                // The cast brings a sign-extended negative percentage back as negative.
                // UpdateProgress drains the message queue, so this procedure can be entered again
                // before the call returns.
                UpdateProgress(*state, static_cast<int32_t>(wParam));
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void InitProgressWindow(HINSTANCE instance, ProgressWindowState* state, WORD textLanguage) {
    state->FaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    state->WhiteBrush = CreateSolidBrush(kBarWhite);
    state->DarkBlueBrush = CreateSolidBrush(kBarDarkBlue);
    CreateFramePens(state);

    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ProgressWndProc;
    wc.cbClsExtra = 0;
    // The dialog manager keeps its own data in these extra bytes, which a class used for a dialog
    // must reserve.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_BOX));
    wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
    wc.hbrBackground = state->FaceBrush;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kProgressClassName;
    // The class must be registered before the dialog is created, because dialog 101 is a window of
    // this class.
    RegisterClassA(&wc);

    // A null result falls back to loading the dialog by its id. Either way no dialog procedure is
    // passed, so the messages are handled by ProgressWndProc alone.
    const LPCDLGTEMPLATEA dialog = FindStubDialog(instance, textLanguage, IDD_PROGRESS);
    HWND window =
        dialog != nullptr
            ? CreateDialogIndirectParamA(instance, dialog, nullptr, nullptr, 0)
            : CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, nullptr, 0);
    state->ProgressWindow = window;
    state->PercentBar = GetDlgItem(window, IDC_PERCENT_BAR);
    if (window != nullptr) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
}

// Each handle is null afterwards, so a second call deletes nothing.
void FreeProgressResources(ProgressWindowState* state) {
    DeleteBrush(&state->FaceBrush);
    DeleteBrush(&state->WhiteBrush);
    DeleteBrush(&state->DarkBlueBrush);
    DeleteFramePens(state);
}

}  // namespace sfx
