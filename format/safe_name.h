// Names that must stay inside the directory they are extracted into.
#pragma once

#include <cstddef>

namespace sfx {

// True when path, a relative path of one or more parts separated by
// backslashes (a trailing backslash allowed), cannot leave its directory:
// it holds no drive or colon, does not begin with a backslash or slash, has no
// ".." part (slashes count as separators too) and no control character.
// The empty path is safe. The test is byte-wise, which is conservative for
// double-byte code pages: no lead or trail byte equals any byte it looks for
// except the backslash, which it then treats as a separator too.
bool IsSafeRelativePath(const char* path);

// True when the length bytes at name (one part of a path, code page 1252)
// name a device that Windows opens in every folder instead of a file: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9, also with
// the superscript digits 1, 2 and 3 (0xB9, 0xB2, 0xB3), in any case, alone or
// with an extension ("nul.txt") and with blanks before the dot ("con .txt").
// The one rule for the stub's archive reader and the packer.
bool IsReservedDeviceName(const char* name, size_t length);

}  // namespace sfx
