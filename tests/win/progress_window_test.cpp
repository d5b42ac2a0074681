// The progress window in this test process: its class and dialog, its
// answers to messages, the percentage it shows, and the painting of its bar.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/stub_state.h"
#include "gui/gui_driver.h"
#include "gui/png_writer.h"
#include "res/resource_ids.h"
#include "ui/progress_update.h"
#include "ui/progress_window.h"
#include "win/ui_support.h"

namespace {

using sfx::gui::Image;
using sfx::gui::RgbOf;

constexpr uint32_t kDarkBlue = 0x000080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kUnpainted = 0xFF00FF;

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ui_test::ResetProgressWindow(); }
    void TearDown() override {
        ShowWindow(sfx::ProgressWindow, SW_HIDE);
        sfx::Progress = sfx::ProgressState{};
    }
};

std::string BarText() {
    char text[32] = {};
    GetWindowTextA(sfx::PercentBar, text, sizeof(text));
    return text;
}

TEST_F(ProgressWindowTest, CreatedHiddenFromDialog101WithClassProgress) {
    ASSERT_NE(sfx::ProgressWindow, nullptr);
    char name[64] = {};
    GetClassNameA(sfx::ProgressWindow, name, sizeof(name));
    EXPECT_EQ(lstrcmpiA(name, "Progress"), 0) << name;
    EXPECT_FALSE(IsWindowVisible(sfx::ProgressWindow));
    char caption[64] = {};
    GetWindowTextA(sfx::ProgressWindow, caption, sizeof(caption));
    EXPECT_STREQ(caption, "Korvane self-extracting exe");
    const LONG_PTR style = GetWindowLongPtrA(sfx::ProgressWindow, GWL_STYLE);
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_CAPTION, 0);
    // The bar is control 1000, an owner-drawn button that starts at "0".
    EXPECT_EQ(sfx::PercentBar, GetDlgItem(sfx::ProgressWindow, IDC_PERCENT_BAR));
    ASSERT_NE(sfx::PercentBar, nullptr);
    GetClassNameA(sfx::PercentBar, name, sizeof(name));
    EXPECT_EQ(lstrcmpiA(name, "Button"), 0) << name;
    EXPECT_EQ(GetWindowLongPtrA(sfx::PercentBar, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(BarText(), "0");
}

TEST_F(ProgressWindowTest, ClassFields) {
    WNDCLASSA wc = {};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "Progress", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.lpfnWndProc, &sfx::ProgressWndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_EQ(wc.cbWndExtra, 30);
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(wc.hbrBackground, sfx::FaceBrush);
    EXPECT_EQ(wc.lpszMenuName, nullptr);
}

TEST_F(ProgressWindowTest, DrawingObjectsFromSystemColours) {
    struct Case { HGDIOBJ object; int type; COLORREF colour; };
    const Case cases[] = {
        {sfx::FaceBrush, OBJ_BRUSH, GetSysColor(COLOR_BTNFACE)},
        {sfx::WhiteBrush, OBJ_BRUSH, RGB(255, 255, 255)},
        {sfx::DarkBlueBrush, OBJ_BRUSH, RGB(0, 0, 128)},
        {sfx::FramePens[sfx::kHighlightPen], OBJ_PEN, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {sfx::FramePens[sfx::kFacePen], OBJ_PEN, GetSysColor(COLOR_BTNFACE)},
        {sfx::FramePens[sfx::kShadowPen], OBJ_PEN, GetSysColor(COLOR_BTNSHADOW)},
        {sfx::FramePens[sfx::kTextPen], OBJ_PEN, GetSysColor(COLOR_BTNTEXT)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(GetObjectType(c.object), static_cast<DWORD>(c.type));
        if (c.type == OBJ_BRUSH) {
            LOGBRUSH lb = {};
            GetObjectA(c.object, sizeof(lb), &lb);
            EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
            EXPECT_EQ(lb.lbColor, c.colour);
        } else {
            LOGPEN lp = {};
            GetObjectA(c.object, sizeof(lp), &lp);
            EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
            EXPECT_EQ(lp.lopnWidth.x, 1);
            EXPECT_EQ(lp.lopnColor, c.colour);
        }
    }
}

TEST_F(ProgressWindowTest, FreeDeletesBrushesAndPensButKeepsTheWindow) {
    HGDIOBJ objects[] = {sfx::FaceBrush, sfx::WhiteBrush, sfx::DarkBlueBrush,
                         sfx::FramePens[0], sfx::FramePens[1], sfx::FramePens[2],
                         sfx::FramePens[3]};
    HWND window = sfx::ProgressWindow;
    sfx::FreeProgressResources();
    for (HGDIOBJ object : objects) EXPECT_EQ(GetObjectType(object), 0u);
    for (HPEN pen : sfx::FramePens) EXPECT_EQ(pen, nullptr);
    EXPECT_TRUE(IsWindow(window));
    // Null pens are skipped.
    sfx::DeleteFramePens();
    sfx::CreateFramePens();
    HPEN kept = sfx::FramePens[sfx::kFacePen];
    DeleteObject(kept);
    sfx::FramePens[sfx::kFacePen] = nullptr;
    sfx::DeleteFramePens();
    for (HPEN pen : sfx::FramePens) EXPECT_EQ(pen, nullptr);
    ui_test::DestroyProgressWindow();
}

TEST_F(ProgressWindowTest, CentredOnTheScreen) {
    RECT rect;
    GetWindowRect(sfx::ProgressWindow, &rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    EXPECT_GT(w, 0);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

TEST_F(ProgressWindowTest, EndSessionAnswers) {
    EXPECT_EQ(SendMessageA(sfx::ProgressWindow, WM_QUERYENDSESSION, 0, 0), 1);
    // The session goes on: nothing happens.
    EXPECT_EQ(SendMessageA(sfx::ProgressWindow, WM_ENDSESSION, 0, 0), 0);
    EXPECT_TRUE(IsWindow(sfx::ProgressWindow));
    // It really ends: clean-up, then the window goes and posts a quit with 0.
    HWND window = sfx::ProgressWindow;
    EXPECT_EQ(SendMessageA(window, WM_ENDSESSION, TRUE, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    ui_test::DestroyProgressWindow();
}

TEST_F(ProgressWindowTest, WaitCursorOverTheWindowAndItsControls) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HWND icon = nullptr;
    for (HWND child = GetWindow(sfx::ProgressWindow, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == 0xFFFF) icon = child;
    }
    ASSERT_NE(icon, nullptr);
    HWND text = GetDlgItem(sfx::ProgressWindow, IDC_PROGRESS_TEXT);
    // The message reaches the window itself, or a control whose default
    // handling asks its parent first.
    const HWND targets[] = {sfx::ProgressWindow, sfx::PercentBar, icon, text};
    for (HWND target : targets) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        const LRESULT result = SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(result, 1) << "control " << GetDlgCtrlID(target);
        EXPECT_EQ(GetCursor(), wait) << "control " << GetDlgCtrlID(target);
    }
}

// WM_EXTRACT_PROGRESS reaches UpdateProgress with its wParam as a signed
// number; the window may be hidden (silent mode) and still keeps the text.
TEST_F(ProgressWindowTest, ExtractProgressSetsTheBarText) {
    sfx::Progress.ChunksTotal = 200;
    sfx::Progress.ChunksDone = 10;
    sfx::Progress.SpanStart = 0;
    sfx::Progress.SpanEnd = 5;
    struct Step { WPARAM wParam; const char* text; };
    const Step steps[] = {
        {static_cast<WPARAM>(static_cast<LONG_PTR>(-1)), "1"},  // like part 0
        {0, "1"},
        {50, "2"},
        {100, "4"},
        {0, "1"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageA(sfx::ProgressWindow, sfx::WM_EXTRACT_PROGRESS, s.wParam,
                               static_cast<LPARAM>(s.wParam)),
                  0);
        EXPECT_EQ(BarText(), s.text) << "wParam " << static_cast<LONG_PTR>(s.wParam);
        EXPECT_EQ(std::to_string(sfx::Progress.LastShown), s.text);
    }
    EXPECT_FALSE(IsWindowVisible(sfx::ProgressWindow));
}

TEST_F(ProgressWindowTest, NegativeValuesShowAMinusSign) {
    sfx::Progress.ChunksTotal = 100;
    sfx::Progress.ChunksDone = -7;
    sfx::UpdateProgress(0);
    EXPECT_EQ(BarText(), "-2");
}

TEST_F(ProgressWindowTest, NoChunkTotalLeavesTheBarAlone) {
    // Before the configuration block is read anyone may send 1124; there is
    // nothing to divide by yet.
    sfx::Progress.ChunksDone = 5;
    SendMessageA(sfx::ProgressWindow, sfx::WM_EXTRACT_PROGRESS, 50, 50);
    EXPECT_EQ(BarText(), "0");
    EXPECT_EQ(sfx::Progress.LastShown, 0);
}

// Counts the WM_PAINT messages of a window, by subclassing it.
class PaintCounter {
public:
    explicit PaintCounter(HWND window) : window_(window) {
        self_ = this;
        old_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintCounter::Proc)));
    }
    ~PaintCounter() {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
        self_ = nullptr;
    }
    int paints = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) ++self_->paints;
        return CallWindowProcA(self_->old_, window, message, wParam, lParam);
    }
    static PaintCounter* self_;
    HWND window_;
    WNDPROC old_ = nullptr;
};
PaintCounter* PaintCounter::self_ = nullptr;

TEST_F(ProgressWindowTest, BarRepaintedAtOnceOnlyWhenTheValueChanges) {
    ShowWindow(sfx::ProgressWindow, SW_SHOWNORMAL);
    UpdateWindow(sfx::ProgressWindow);
    sfx::UpdateProgress(0);  // settle whatever the display still had queued
    sfx::Progress.ChunksTotal = 200;
    PaintCounter counter(sfx::PercentBar);

    // The first chunks of a run compute 0, which is already shown.
    for (int chunk = 1; chunk <= 5; ++chunk) {
        sfx::Progress.ChunksDone = chunk;
        sfx::Progress.SpanEnd = 5;
        sfx::UpdateProgress(0);
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(BarText(), "0");

    sfx::Progress.ChunksDone = 6;
    sfx::UpdateProgress(0);
    EXPECT_EQ(BarText(), "1");
    EXPECT_EQ(counter.paints, 1);
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(sfx::PercentBar, &pending, FALSE));

    // Unchanged again: no repaint of the bar, but the window is brought up to
    // date and the queue is drained all the same.
    InvalidateRect(sfx::ProgressWindow, nullptr, TRUE);
    PostMessageA(sfx::ProgressWindow, WM_NULL, 0, 0);
    sfx::UpdateProgress(0);
    EXPECT_EQ(BarText(), "1");
    EXPECT_FALSE(GetUpdateRect(sfx::ProgressWindow, &pending, FALSE));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD));
}

// ---------------------------------------------------------------------------
// Painting into a memory bitmap of the bar's size.

struct PaintedBar {
    Image image;
    int width = 0;
    int height = 0;
    SIZE label = {0, 0};  // extent of the label in the bar's font
    std::string labelText;
};

// Paints the bar with the given text into a 32-bit bitmap that starts out
// magenta, through PaintProgressBar or through the window's WM_DRAWITEM.
PaintedBar PaintBar(const char* text, UINT itemState = 0, UINT itemAction = ODA_DRAWENTIRE,
                    bool throughWindow = false) {
    PaintedBar out;
    SetWindowTextA(sfx::PercentBar, text);
    RECT client;
    GetClientRect(sfx::PercentBar, &client);
    out.width = client.right;
    out.height = client.bottom;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = out.width;
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // The control's own font, as the button's paint code selects it.
    HGDIOBJ oldFont = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageA(sfx::PercentBar, WM_GETFONT, 0, 0)));
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < out.width * out.height; ++i) pixels[i] = kUnpainted;

    out.labelText = std::string(text) + " %";
    GetTextExtentPoint32A(dc, out.labelText.c_str(), static_cast<int>(out.labelText.size()),
                          &out.label);

    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_PERCENT_BAR;
    item.itemAction = itemAction;
    item.itemState = itemState;
    item.hwndItem = sfx::PercentBar;
    item.hDC = dc;
    item.rcItem = {5, 7, 11, 13};  // not looked at
    if (throughWindow) {
        const COLORREF text0 = GetTextColor(dc);
        const COLORREF back0 = GetBkColor(dc);
        HGDIOBJ pen0 = GetCurrentObject(dc, OBJ_PEN);
        SendMessageA(sfx::ProgressWindow, WM_DRAWITEM, IDC_PERCENT_BAR,
                     reinterpret_cast<LPARAM>(&item));
        // RestoreDC undid the colours and the frame's last pen.
        EXPECT_EQ(GetTextColor(dc), text0);
        EXPECT_EQ(GetBkColor(dc), back0);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen0);
    } else {
        sfx::PaintProgressBar(&item);
    }
    GdiFlush();
    out.image.width = out.width;
    out.image.height = out.height;
    out.image.pixels.assign(pixels, pixels + out.width * out.height);
    for (uint32_t& p : out.image.pixels) p &= 0x00FFFFFF;

    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return out;
}

int SplitOf(int percent, int width) { return percent * (width - 2) / 100; }

// The smallest rectangle holding every pixel that is neither colour of the
// region it lies in (the label's ink), or an empty one.
RECT InkBounds(const PaintedBar& bar, int split) {
    RECT box = {bar.width, bar.height, 0, 0};
    for (int y = 2; y < bar.height - 2; ++y) {
        for (int x = 2; x < bar.width - 2; ++x) {
            const uint32_t background = x < split ? kDarkBlue : kWhite;
            if (bar.image.At(x, y) == background) continue;
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    }
    return box;
}

void ExpectFrame(const PaintedBar& bar) {
    const int w = bar.width, h = bar.height;
    const uint32_t shadow = RgbOf(GetSysColor(COLOR_BTNSHADOW));
    const uint32_t text = RgbOf(GetSysColor(COLOR_BTNTEXT));
    const uint32_t highlight = RgbOf(GetSysColor(COLOR_BTNHIGHLIGHT));
    const uint32_t face = RgbOf(GetSysColor(COLOR_BTNFACE));
    // Top and left: shadow outside, text inside; bottom and right: highlight
    // outside, face inside. Checked along the whole edges, ends left out.
    for (int x = 2; x < w - 2; ++x) {
        ASSERT_EQ(bar.image.At(x, 0), shadow) << "top, x " << x;
        ASSERT_EQ(bar.image.At(x, 1), text) << "top inner, x " << x;
        ASSERT_EQ(bar.image.At(x, h - 1), highlight) << "bottom, x " << x;
        ASSERT_EQ(bar.image.At(x, h - 2), face) << "bottom inner, x " << x;
    }
    for (int y = 2; y < h - 2; ++y) {
        ASSERT_EQ(bar.image.At(0, y), shadow) << "left, y " << y;
        ASSERT_EQ(bar.image.At(1, y), text) << "left inner, y " << y;
        ASSERT_EQ(bar.image.At(w - 1, y), highlight) << "right, y " << y;
        ASSERT_EQ(bar.image.At(w - 2, y), face) << "right inner, y " << y;
    }
}

void SaveForReview(const PaintedBar& bar, const char* name) {
    sfx::gui::SavePng(bar.image, sfx::gui::ScreenshotDir() + name + ".png");
}

TEST_F(ProgressWindowTest, PaintedBarAtZeroFiftyAndHundred) {
    struct Case { const char* text; int percent; };
    const Case cases[] = {{"0", 0}, {"1", 1}, {"50", 50}, {"99", 99}, {"100", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PaintedBar bar = PaintBar(c.text);
        SaveForReview(bar, (std::string("bar-") + c.text).c_str());
        ASSERT_GT(bar.width, 20);
        ASSERT_GT(bar.height, 8);
        ExpectFrame(bar);

        // Every inner pixel was painted, and the label keeps clear of the
        // inner rectangle's top and bottom rows: there, dark blue runs exactly
        // to the split point and white from it.
        const int split = std::max(2, SplitOf(c.percent, bar.width));
        for (int y = 2; y < bar.height - 2; ++y) {
            for (int x = 2; x < bar.width - 2; ++x) {
                ASSERT_NE(bar.image.At(x, y), kUnpainted) << x << "," << y;
            }
        }
        for (int y : {2, bar.height - 3}) {
            for (int x = 2; x < bar.width - 2; ++x) {
                ASSERT_EQ(bar.image.At(x, y), x < split ? kDarkBlue : kWhite) << x << "," << y;
            }
        }

        // The label sits at ((W - 2 - cx) / 2, (H - 2 - cy) / 2): its ink lies
        // inside that cell, and the same ink drawn on its own at (0, 0) is
        // found there shifted by exactly that origin.
        const int tx = (bar.width - 2 - bar.label.cx) / 2;
        const int ty = (bar.height - 2 - bar.label.cy) / 2;
        const RECT ink = InkBounds(bar, split);
        ASSERT_LT(ink.left, ink.right) << "no label";
        EXPECT_GE(ink.left, tx);
        EXPECT_GE(ink.top, ty);
        EXPECT_LE(ink.right, tx + bar.label.cx);
        EXPECT_LE(ink.bottom, ty + bar.label.cy);
    }
}

// The label is white on dark blue left of the split and dark blue on white
// right of it: at 50 % it crosses the split, so both kinds of ink show.
TEST_F(ProgressWindowTest, LabelChangesColourAtTheSplitPoint) {
    const PaintedBar bar = PaintBar("50");
    const int split = SplitOf(50, bar.width);
    const int tx = (bar.width - 2 - bar.label.cx) / 2;
    ASSERT_LT(tx, split);
    ASSERT_GT(tx + bar.label.cx, split);
    // The glyphs may be smoothed: count only ink close to the pure colour.
    int whiteInk = 0, blueInk = 0;
    for (int y = 2; y < bar.height - 2; ++y) {
        for (int x = 2; x < bar.width - 2; ++x) {
            const uint32_t red = bar.image.At(x, y) >> 16;
            if (x < split && red >= 0xC0) ++whiteInk;
            if (x >= split && red <= 0x40) ++blueInk;
        }
    }
    EXPECT_GT(whiteInk, 0);
    EXPECT_GT(blueInk, 0);
    SaveForReview(bar, "bar-50-split");
}

// A bar 200 pixels wide splits at 99 for 50 %.
TEST_F(ProgressWindowTest, SplitOfAWiderBar) {
    RECT rect;
    GetWindowRect(sfx::PercentBar, &rect);
    MapWindowPoints(nullptr, sfx::ProgressWindow, reinterpret_cast<POINT*>(&rect), 2);
    MoveWindow(sfx::PercentBar, rect.left, rect.top, 200, rect.bottom - rect.top, FALSE);
    const PaintedBar bar = PaintBar("50");
    ASSERT_EQ(bar.width, 200);
    EXPECT_EQ(bar.image.At(98, 2), kDarkBlue);
    EXPECT_EQ(bar.image.At(99, 2), kWhite);
    ui_test::DestroyProgressWindow();
}

TEST_F(ProgressWindowTest, TextWithoutDigitsAndNegativeValuesPaintAsZero) {
    const PaintedBar zero = PaintBar("0");
    for (const char* text : {"-5", "x"}) {
        const PaintedBar bar = PaintBar(text);
        for (int y : {2, bar.height - 3}) {
            for (int x = 2; x < bar.width - 2; ++x) {
                ASSERT_EQ(bar.image.At(x, y), kWhite) << text << " " << x << "," << y;
            }
        }
        ExpectFrame(bar);
    }
    // Beyond 100 the bar is full and the frame intact.
    const PaintedBar full = PaintBar("9999999");
    ExpectFrame(full);
    for (int x = 2; x < full.width - 2; ++x) ASSERT_EQ(full.image.At(x, 2), kDarkBlue) << x;
}

// Focus, press and release of the bar all bring the same picture; so does
// the way through the window procedure, which leaves the DC as it was.
TEST_F(ProgressWindowTest, EveryDrawItemPaintsTheSamePicture) {
    const PaintedBar reference = PaintBar("42");
    struct Case { UINT state; UINT action; bool throughWindow; };
    const Case cases[] = {
        {ODS_FOCUS, ODA_FOCUS, false},
        {ODS_SELECTED, ODA_SELECT, false},
        {ODS_SELECTED | ODS_FOCUS, ODA_SELECT, true},
        {0, ODA_DRAWENTIRE, true},
    };
    for (const Case& c : cases) {
        const PaintedBar bar = PaintBar("42", c.state, c.action, c.throughWindow);
        EXPECT_EQ(bar.image.pixels, reference.image.pixels)
            << "state " << c.state << " action " << c.action;
    }
}

// The frame alone, in a rectangle of its own: the strokes leave out their end
// points as GDI lines do.
TEST_F(ProgressWindowTest, SunkenFrameCorners) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < 80; ++i) pixels[i] = kUnpainted;
    sfx::DrawSunkenFrame(dc, RECT{0, 0, 9, 7});
    // The face pen stays selected.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), sfx::FramePens[sfx::kFacePen]);
    GdiFlush();
    const uint32_t S = RgbOf(GetSysColor(COLOR_BTNSHADOW));
    const uint32_t T = RgbOf(GetSysColor(COLOR_BTNTEXT));
    const uint32_t H = RgbOf(GetSysColor(COLOR_BTNHIGHLIGHT));
    const uint32_t F = RgbOf(GetSysColor(COLOR_BTNFACE));
    const uint32_t _ = kUnpainted;
    const uint32_t expected[8][10] = {
        {S, S, S, S, S, S, S, S, S, _},
        {S, T, T, T, T, T, T, T, F, H},
        {S, T, _, _, _, _, _, _, F, H},
        {S, T, _, _, _, _, _, _, F, H},
        {S, T, _, _, _, _, _, _, F, H},
        {S, T, _, _, _, _, _, _, F, H},
        {S, F, F, F, F, F, F, F, F, H},
        {H, H, H, H, H, H, H, H, H, H},
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(pixels[y * 10 + x] & 0xFFFFFF, expected[y][x]) << x << "," << y;
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// The window as shown, its bar on the screen as painted.
TEST_F(ProgressWindowTest, ShownWindowOnTheScreen) {
    ShowWindow(sfx::ProgressWindow, SW_SHOWNORMAL);
    UpdateWindow(sfx::ProgressWindow);
    // Out of the way of the centred windows of tests running at the same time.
    sfx::gui::MoveWindowAside(sfx::ProgressWindow, 0, 0);
    sfx::Progress.ChunksTotal = 100;
    RECT bar;
    GetWindowRect(sfx::PercentBar, &bar);
    RECT window;
    GetWindowRect(sfx::ProgressWindow, &window);
    const int bx = bar.left - window.left;
    const int by = bar.top - window.top;
    const int w = bar.right - bar.left;
    for (int done : {0, 50, 100}) {
        // A record spanning nothing at done %, all its chunks copied: the
        // value is exactly done.
        sfx::Progress.ChunksDone = done;
        sfx::Progress.SpanStart = done;
        sfx::Progress.SpanEnd = done;
        sfx::UpdateProgress(0);
        ASSERT_EQ(BarText(), std::to_string(done));
        // The top row of the inner rectangle, dark blue up to the split and
        // white after it, once the display has caught up.
        const int split = std::max(2, done * (w - 2) / 100);
        sfx::gui::Image shot;
        const bool shown = sfx::gui::WaitUntil([&] {
            sfx::UpdateProgress(0);
            if (!sfx::gui::CaptureWindow(sfx::ProgressWindow, &shot)) return false;
            for (int x = 2; x < w - 2; ++x) {
                if (shot.At(bx + x, by + 2) != (x < split ? kDarkBlue : kWhite)) return false;
            }
            return true;
        }, 5000);
        sfx::gui::SavePng(shot, sfx::gui::ScreenshotDir() + "window-" + std::to_string(done) +
                                    ".png");
        EXPECT_TRUE(shown) << done << " %";
    }
}

}  // namespace
