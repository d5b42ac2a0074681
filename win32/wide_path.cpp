/*
 * Converts text between UTF-8, UTF-16 and code pages, with UTF-16 as the middle step between the
 * other two. A conversion that fails leaves an empty string rather than a partial one.
 */
#include "win32/wide_path.h"

namespace sfx {

WidePath::WidePath(const char* utf8) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text_, MAX_PATH) == 0) {
        text_[0] = L'\0';
    }
}

bool WideToUtf8(const wchar_t* wide, char* out, size_t outSize) {
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(outSize), nullptr,
                            nullptr) != 0) {
        return true;
    }
    if (outSize > 0) out[0] = '\0';
    return false;
}

bool CodePageToUtf8(UINT codePage, const char* text, char* out, size_t outSize) {
    wchar_t wide[MAX_PATH * 2];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, wide, MAX_PATH * 2) == 0) {
        if (outSize > 0) out[0] = '\0';
        return false;
    }
    return WideToUtf8(wide, out, outSize);
}

bool Utf8ToCodePage(UINT codePage, const char* utf8, char* out, size_t outSize) {
    wchar_t wide[MAX_PATH * 2];
    // Without MB_ERR_INVALID_CHARS malformed UTF-8 is replaced here, not refused as malformed text
    // is in CodePageToUtf8.
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, MAX_PATH * 2) != 0 &&
        WideCharToMultiByte(codePage, 0, wide, -1, out, static_cast<int>(outSize), nullptr,
                            nullptr) != 0) {
        return true;
    }
    if (outSize > 0) out[0] = '\0';
    return false;
}

BOOL WINAPI CreateDirectoryUtf8(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    // The temporary WidePath lives until the call has returned, so its pointer stays valid
    // throughout.
    return CreateDirectoryW(WidePath(path).get(), security);
}

}  // namespace sfx
