/*
 * Finds windows and drives them by handle from outside their thread. WaitForTopWindow polls
 * FindTopWindow, and the handle it returns can be passed to the other functions. Keys, clicks and
 * message box answers are posted, so those calls return before the window has handled them and a
 * test must wait for the effect; text is read and set by sends with a time-out. Captures copy
 * pixels from the screen, not from the window.
 */
#include "support/win/gui_driver.h"

#include <algorithm>
#include <vector>

#include "support/build_paths.h"

namespace sfx::gui {

namespace {

// Cross-process sends give up after this, so a hung stub fails the test
// instead of hanging it.
constexpr UINT kSendTimeoutMs = 5000;

// Search terms and result in one struct, since EnumWindows hands its callback a single LPARAM. A
// zero processId or a null pointer matches anything; found stays null when no window fits.
struct FindRequest {
    DWORD processId;
    const char* className;
    const char* caption;
    bool visibleOnly;
    HWND found;
};

// The caption as the system stores it, read without sending a message, so
// that a window whose thread is busy or waiting cannot block the search.
std::string StoredCaption(HWND window) {
    wchar_t wide[256];
    const int length = InternalGetWindowText(window, wide, 256);
    if (length <= 0) return std::string();
    char text[512];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, text, sizeof(text), nullptr,
                                          nullptr);
    return std::string(text, bytes > 0 ? bytes : 0);
}

// TRUE goes on to the next window and FALSE ends the enumeration, so the first match in
// EnumWindows order wins.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* request = reinterpret_cast<FindRequest*>(param);
    if (request->processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != request->processId) return TRUE;
    }
    if (request->visibleOnly && !IsWindowVisible(window)) return TRUE;
    if (request->className != nullptr) {
        char name[256];
        if (GetClassNameA(window, name, sizeof(name)) == 0) return TRUE;
        if (lstrcmpiA(name, request->className) != 0) return TRUE;
    }
    if (request->caption != nullptr && StoredCaption(window) != request->caption) return TRUE;
    request->found = window;
    return FALSE;
}

}  // namespace

HWND FindTopWindow(DWORD processId, const char* className, const char* caption,
                   bool visibleOnly) {
    FindRequest request = {processId, className, caption, visibleOnly, nullptr};
    // EnumWindows also returns FALSE when the callback stops it on a match, so its result says
    // nothing here; found does.
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&request));
    return request.found;
}

HWND WaitForTopWindow(DWORD processId, const char* className, const char* caption,
                      DWORD timeoutMs, bool visibleOnly) {
    HWND found = nullptr;
    WaitUntil([&] {
        found = FindTopWindow(processId, className, caption, visibleOnly);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

std::string WindowText(HWND window) {
    char text[512];
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &length)) {
        return std::string();
    }
    // WM_GETTEXT gives the count copied without the terminator, at most 511 here; the min keeps
    // the string inside the buffer whatever the window answers.
    return std::string(text, std::min<size_t>(length, sizeof(text) - 1));
}

bool SetWindowTextTo(HWND window, const char* text) {
    DWORD_PTR result = 0;
    // The first test covers a failed or timed-out send, the second the window's own refusal of the
    // text.
    return SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0 &&
           result != 0;
}

int WindowTextLength(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &length)) {
        return -1;
    }
    return static_cast<int>(length);
}

void TypeText(HWND window, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        // The cast keeps a byte above 0x7F from being sign-extended: 0xE9 goes out as 0xE9, not as
        // a huge WPARAM.
        PostMessageA(window, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
}

void PressKey(HWND window, UINT virtualKey) {
    const UINT scan = MapVirtualKeyA(virtualKey, 0 /* MAPVK_VK_TO_VSC */);
    // Bits 0 to 15 hold the repeat count and 16 to 23 the scan code; a release also sets bit 30
    // (the key was down) and bit 31 (it is going up). Scan code 0x1C gives 0x001C0001 for down and
    // 0xC01C0001 for up.
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    PostMessageA(window, WM_KEYDOWN, virtualKey, down);
    PostMessageA(window, WM_KEYUP, virtualKey, up);
}

bool ClickButton(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    if (button == nullptr) return false;
    // Posted, not sent: a click that opens a modal box would otherwise hold the caller until that
    // box closes.
    return PostMessageA(button, BM_CLICK, 0, 0) != 0;
}

void AnswerMessageBox(HWND box, int buttonId) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
}

std::string MessageBoxText(HWND box) {
    HWND text = GetDlgItem(box, kMessageBoxTextId);
    return text != nullptr ? WindowText(text) : std::string();
}

bool MoveWindowAside(HWND window, int x, int y) {
    return SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE) != 0;
}

bool CaptureWindow(HWND window, Image* image) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    bool ok = false;
    if (bitmap != nullptr && memory != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top,
                    SRCCOPY | CAPTUREBLT) != 0;
        // GDI may batch its calls, so flush before the bits are read directly.
        GdiFlush();
        if (ok) {
            image->width = width;
            image->height = height;
            const auto* pixels = static_cast<const uint32_t*>(bits);
            image->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
            // The top byte of a 32-bit DIB pixel carries no colour; clear it to keep to
            // 0x00RRGGBB.
            for (uint32_t& p : image->pixels) p &= 0x00FFFFFF;
        }
        // A bitmap must not be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
    }
    if (memory != nullptr) DeleteDC(memory);
    if (bitmap != nullptr) DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return ok;
}

std::string ScreenshotDir() {
    const std::string dir = test::BuildPath("screenshots/");
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

bool SaveWindowScreenshot(HWND window, const std::string& name) {
    Image image;
    if (!CaptureWindow(window, &image)) return false;
    return SavePng(image, ScreenshotDir() + name + ".png");
}

}  // namespace sfx::gui
