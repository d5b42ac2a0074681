// Which -f2 log paths the stub refuses by their spelling. Portable.
#pragma once

namespace sfx {

// True when path is not the plain spelling of a file on a drive or share:
// it holds a forward slash (Windows would read it as a separator, the stub's
// own path handling would not), a colon other than a drive's (a stream), the
// \\.\ or \\?\ prefixes of device paths, or a level whose name before its
// first dot (trailing blanks dropped) is a device: CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$, CONOUT$. Such a log would go to a device, or
// nowhere, without a sign.
bool IsRefusedLogPath(const char* path);

}  // namespace sfx
