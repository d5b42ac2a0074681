// Which -f2 log paths the stub refuses by their spelling. Portable.
#pragma once

namespace sfx {

// True when path is not the plain spelling of a file on a drive or share:
// it holds a forward slash (Windows would read it as a separator, the stub's
// own path handling would not), a colon other than the one of a drive's
// root ("C:\", so no stream and no drive-relative path), the
// \\.\ or \\?\ prefixes of device paths, or a level whose name before its
// first dot (trailing blanks dropped) is a device, the names no record may
// have either (format/safe_name.h): CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and
// with the superscript digits of code page 1252), CONIN$, CONOUT$. Such a
// log would go to a device, or nowhere, without a sign.
bool IsRefusedLogPath(const char* path);

}  // namespace sfx
