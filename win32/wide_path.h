// Paths and arguments travel through the stub as UTF-8, which can carry every
// name a user has, and become UTF-16 at each system call. UTF-8 never uses a
// backslash or any other ASCII byte inside a longer character, so the path
// helpers may walk it byte by byte.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sfx {

// A UTF-8 path as the UTF-16 text the wide calls take. A path that is not
// UTF-8 or does not fit MAX_PATH characters becomes the empty path, which
// names nothing: the call fails as for a path that cannot exist.
class WidePath {
public:
    explicit WidePath(const char* utf8);
    const wchar_t* get() const { return text_; }

private:
    wchar_t text_[MAX_PATH];
};

// UTF-16 as UTF-8 into out (outSize bytes with the terminator). False, with
// out empty, when it does not fit.
bool WideToUtf8(const wchar_t* wide, char* out, size_t outSize);

// Text in codePage as UTF-8. False, with out empty, when text holds a byte
// sequence the code page does not define or the result does not fit.
bool CodePageToUtf8(UINT codePage, const char* text, char* out, size_t outSize);

// UTF-8 as text in codePage, where a character it cannot carry becomes the
// code page's default character (for messages and for comparing with texts
// stored in that code page). False, with out empty, when it does not fit; a
// buffer as long as the UTF-8 text always does.
bool Utf8ToCodePage(UINT codePage, const char* utf8, char* out, size_t outSize);

// The wide calls behind the stub's seams, which take UTF-8 paths.
BOOL WINAPI CreateDirectoryUtf8(LPCSTR path, LPSECURITY_ATTRIBUTES security);

}  // namespace sfx
