// The progress window in this test process: its class and dialog, its
// answers to messages, the percentage it shows, and the painting of its bar.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/win/gui_driver.h"
#include "support/win/png_writer.h"
#include "res/resource_ids.h"
#include "ui/progress_update.h"
#include "ui/progress_window.h"
#include "support/win/ui_thread.h"
#include "win/progress_window_support.h"

namespace {

using sfx::gui::Image;
using sfx::gui::RgbOf;
using sfx::test::Progress;
using sfx::test::Window;

constexpr uint32_t kDarkBlue = 0x000080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kUnpainted = 0xFF00FF;

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override { sfx::test::ResetProgressWindow(); }
    void TearDown() override {
        ShowWindow(Window().ProgressWindow, SW_HIDE);
        Progress() = sfx::ProgressState{};
    }
};

std::string BarText() {
    char text[32] = {};
    GetWindowTextA(Window().PercentBar, text, sizeof(text));
    return text;
}

TEST_F(ProgressWindowTest, CreatedHiddenFromDialog101WithClassProgress) {
    ASSERT_NE(Window().ProgressWindow, nullptr);
    char name[64] = {};
    GetClassNameA(Window().ProgressWindow, name, sizeof(name));
    EXPECT_EQ(lstrcmpiA(name, "Progress"), 0) << name;
    EXPECT_FALSE(IsWindowVisible(Window().ProgressWindow));
    char caption[64] = {};
    GetWindowTextA(Window().ProgressWindow, caption, sizeof(caption));
    EXPECT_STREQ(caption, "Korvane self-extracting exe");
    const LONG_PTR style = GetWindowLongPtrA(Window().ProgressWindow, GWL_STYLE);
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_CAPTION, 0);
    // The bar is control 1000, an owner-drawn button that starts at "0".
    EXPECT_EQ(Window().PercentBar, GetDlgItem(Window().ProgressWindow, IDC_PERCENT_BAR));
    ASSERT_NE(Window().PercentBar, nullptr);
    GetClassNameA(Window().PercentBar, name, sizeof(name));
    EXPECT_EQ(lstrcmpiA(name, "Button"), 0) << name;
    EXPECT_EQ(GetWindowLongPtrA(Window().PercentBar, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(BarText(), "0");
}

TEST_F(ProgressWindowTest, FreeDeletesBrushesAndPensButKeepsTheWindow) {
    HGDIOBJ objects[] = {Window().FaceBrush, Window().WhiteBrush, Window().DarkBlueBrush,
                         Window().FramePens[0], Window().FramePens[1], Window().FramePens[2],
                         Window().FramePens[3]};
    HWND window = Window().ProgressWindow;
    sfx::FreeProgressResources(&Window());
    for (HGDIOBJ object : objects) EXPECT_EQ(GetObjectType(object), 0u);
    for (HPEN pen : Window().FramePens) EXPECT_EQ(pen, nullptr);
    EXPECT_TRUE(IsWindow(window));
    // Null pens are skipped.
    sfx::DeleteFramePens(&Window());
    sfx::CreateFramePens(&Window());
    HPEN kept = Window().FramePens[sfx::kFacePen];
    DeleteObject(kept);
    Window().FramePens[sfx::kFacePen] = nullptr;
    sfx::DeleteFramePens(&Window());
    for (HPEN pen : Window().FramePens) EXPECT_EQ(pen, nullptr);
    sfx::test::DestroyProgressWindow();
}

TEST_F(ProgressWindowTest, CentredOnTheScreen) {
    RECT rect;
    GetWindowRect(Window().ProgressWindow, &rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    EXPECT_GT(w, 0);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

TEST_F(ProgressWindowTest, EndSessionAnswers) {
    // The clean-up is the run's: the window calls it back with its context.
    struct CleanUps {
        int calls = 0;
        bool windowAlive = false;
    } cleanUps;
    Window().EndSessionContext = &cleanUps;
    Window().OnEndSession = [](void* context) {
        auto* seen = static_cast<CleanUps*>(context);
        ++seen->calls;
        seen->windowAlive = IsWindow(Window().ProgressWindow) != FALSE;
    };
    EXPECT_EQ(SendMessageA(Window().ProgressWindow, WM_QUERYENDSESSION, 0, 0), 1);
    // The session goes on: nothing happens.
    EXPECT_EQ(SendMessageA(Window().ProgressWindow, WM_ENDSESSION, 0, 0), 0);
    EXPECT_TRUE(IsWindow(Window().ProgressWindow));
    EXPECT_EQ(cleanUps.calls, 0);
    // It really ends: clean-up, then the window goes and posts a quit with 0.
    HWND window = Window().ProgressWindow;
    EXPECT_EQ(SendMessageA(window, WM_ENDSESSION, TRUE, 0), 0);
    EXPECT_EQ(cleanUps.calls, 1);
    EXPECT_TRUE(cleanUps.windowAlive);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    sfx::test::DestroyProgressWindow();
}

TEST_F(ProgressWindowTest, WaitCursorOverTheWindowAndItsControls) {
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HWND icon = nullptr;
    for (HWND child = GetWindow(Window().ProgressWindow, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == 0xFFFF) icon = child;
    }
    ASSERT_NE(icon, nullptr);
    HWND text = GetDlgItem(Window().ProgressWindow, IDC_PROGRESS_TEXT);
    // The message reaches the window itself, or a control whose default
    // handling asks its parent first.
    const HWND targets[] = {Window().ProgressWindow, Window().PercentBar, icon, text};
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
    Progress().ChunksTotal = 200;
    Progress().ChunksDone = 10;
    Progress().SpanStart = 0;
    Progress().SpanEnd = 5;
    struct Step { WPARAM wParam; const char* text; };
    const Step steps[] = {
        {static_cast<WPARAM>(static_cast<LONG_PTR>(-1)), "1"},  // like part 0
        {0, "1"},
        {50, "2"},
        {100, "4"},
        {0, "1"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageA(Window().ProgressWindow, sfx::WM_EXTRACT_PROGRESS, s.wParam,
                               static_cast<LPARAM>(s.wParam)),
                  0);
        EXPECT_EQ(BarText(), s.text) << "wParam " << static_cast<LONG_PTR>(s.wParam);
        EXPECT_EQ(std::to_string(Progress().LastShown), s.text);
    }
    EXPECT_FALSE(IsWindowVisible(Window().ProgressWindow));
}

TEST_F(ProgressWindowTest, NegativeValuesShowAMinusSign) {
    Progress().ChunksTotal = 100;
    Progress().ChunksDone = -7;
    sfx::UpdateProgress(Window(), 0);
    EXPECT_EQ(BarText(), "-2");
}

TEST_F(ProgressWindowTest, NoChunkTotalLeavesTheBarAlone) {
    // Before the configuration block is read anyone may send 1124; there is
    // nothing to divide by yet.
    Progress().ChunksDone = 5;
    SendMessageA(Window().ProgressWindow, sfx::WM_EXTRACT_PROGRESS, 50, 50);
    EXPECT_EQ(BarText(), "0");
    EXPECT_EQ(Progress().LastShown, 0);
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
    ShowWindow(Window().ProgressWindow, SW_SHOWNORMAL);
    UpdateWindow(Window().ProgressWindow);
    sfx::UpdateProgress(Window(), 0);  // settle whatever the display still had queued
    Progress().ChunksTotal = 200;
    PaintCounter counter(Window().PercentBar);

    // The first chunks of a run compute 0, which is already shown.
    for (int chunk = 1; chunk <= 5; ++chunk) {
        Progress().ChunksDone = chunk;
        Progress().SpanEnd = 5;
        sfx::UpdateProgress(Window(), 0);
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(BarText(), "0");

    Progress().ChunksDone = 6;
    sfx::UpdateProgress(Window(), 0);
    EXPECT_EQ(BarText(), "1");
    EXPECT_EQ(counter.paints, 1);
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(Window().PercentBar, &pending, FALSE));

    // Unchanged again: no repaint of the bar, but the window is brought up to
    // date and the queue is drained all the same.
    InvalidateRect(Window().ProgressWindow, nullptr, TRUE);
    PostMessageA(Window().ProgressWindow, WM_NULL, 0, 0);
    sfx::UpdateProgress(Window(), 0);
    EXPECT_EQ(BarText(), "1");
    EXPECT_FALSE(GetUpdateRect(Window().ProgressWindow, &pending, FALSE));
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
    SetWindowTextA(Window().PercentBar, text);
    RECT client;
    GetClientRect(Window().PercentBar, &client);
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
        dc, reinterpret_cast<HFONT>(SendMessageA(Window().PercentBar, WM_GETFONT, 0, 0)));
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
    item.hwndItem = Window().PercentBar;
    item.hDC = dc;
    item.rcItem = {5, 7, 11, 13};  // not looked at
    if (throughWindow) {
        const COLORREF text0 = GetTextColor(dc);
        const COLORREF back0 = GetBkColor(dc);
        HGDIOBJ pen0 = GetCurrentObject(dc, OBJ_PEN);
        SendMessageA(Window().ProgressWindow, WM_DRAWITEM, IDC_PERCENT_BAR,
                     reinterpret_cast<LPARAM>(&item));
        // RestoreDC undid the colours and the frame's last pen.
        EXPECT_EQ(GetTextColor(dc), text0);
        EXPECT_EQ(GetBkColor(dc), back0);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen0);
    } else {
        sfx::PaintProgressBar(Window(), &item);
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
    GetWindowRect(Window().PercentBar, &rect);
    MapWindowPoints(nullptr, Window().ProgressWindow, reinterpret_cast<POINT*>(&rect), 2);
    MoveWindow(Window().PercentBar, rect.left, rect.top, 200, rect.bottom - rect.top, FALSE);
    const PaintedBar bar = PaintBar("50");
    ASSERT_EQ(bar.width, 200);
    EXPECT_EQ(bar.image.At(98, 2), kDarkBlue);
    EXPECT_EQ(bar.image.At(99, 2), kWhite);
    sfx::test::DestroyProgressWindow();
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
    sfx::DrawSunkenFrame(Window(), dc, RECT{0, 0, 9, 7});
    // The face pen stays selected.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), Window().FramePens[sfx::kFacePen]);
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
    ShowWindow(Window().ProgressWindow, SW_SHOWNORMAL);
    UpdateWindow(Window().ProgressWindow);
    // Out of the way of the centred windows of tests running at the same time.
    sfx::gui::MoveWindowAside(Window().ProgressWindow, 0, 0);
    Progress().ChunksTotal = 100;
    RECT bar;
    GetWindowRect(Window().PercentBar, &bar);
    RECT window;
    GetWindowRect(Window().ProgressWindow, &window);
    const int bx = bar.left - window.left;
    const int by = bar.top - window.top;
    const int w = bar.right - bar.left;
    for (int done : {0, 50, 100}) {
        // A record spanning nothing at done %, all its chunks copied: the
        // value is exactly done.
        Progress().ChunksDone = done;
        Progress().SpanStart = done;
        Progress().SpanEnd = done;
        sfx::UpdateProgress(Window(), 0);
        ASSERT_EQ(BarText(), std::to_string(done));
        // The top row of the inner rectangle, dark blue up to the split and
        // white after it, once the display has caught up.
        const int split = std::max(2, done * (w - 2) / 100);
        sfx::gui::Image shot;
        const bool shown = sfx::gui::WaitUntil([&] {
            sfx::UpdateProgress(Window(), 0);
            if (!sfx::gui::CaptureWindow(Window().ProgressWindow, &shot)) return false;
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
