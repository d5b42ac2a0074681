// The stub's own executable, found by its wide path: a folder name outside
// the ANSI code page has no narrow spelling that opens it.
#pragma once

#include <windows.h>

#include "win32/win_handle.h"

namespace sfx {

// Opens the module's file for reading, shared for reading only (closed to
// writers while the run uses it). An invalid handle when it cannot be.
FileHandle OpenOwnImage(HINSTANCE instance, DWORD flags);

// The folder of the module's file with its closing backslash, wide, into dir
// (MAX_PATH characters). False when it cannot be read or does not fit.
bool OwnFolderWide(HINSTANCE instance, wchar_t* dir);

}  // namespace sfx
