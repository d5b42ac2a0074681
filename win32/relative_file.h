// Files and folders opened relative to a folder the caller holds open: the
// name is looked up inside that folder alone, so nobody can lead it
// elsewhere by swapping a folder above it, and a link at the name itself is
// opened as itself, never followed.
#pragma once

#include <windows.h>

#include <cstddef>

#include "win32/win_handle.h"

namespace sfx {

enum class FolderOpen {
    Made,          // *out holds the folder, made now
    Held,          // *out holds the folder, there before and no link by its handle
    NotAFolder,    // a file of that name is there
    Link,          // the name is a link (a reparse point)
    Failed,        // anything else: not found, refused
};

// Opens the folder name (length UTF-16 characters, one level) inside parent,
// making it when it is not there. The handle lists and traverses and shares
// no deletion: while it is open the folder cannot be renamed or removed.
FolderOpen OpenFolderIn(HANDLE parent, const wchar_t* name, size_t length, FileHandle* out);

// Creates the file name inside parent for writing, or opens the file there
// and empties it; a read-only file, a link or a folder of that name is left
// as it is (an invalid handle). The handle may set the file's times and
// attributes.
FileHandle CreateFileIn(HANDLE parent, const wchar_t* name, size_t length);

// Opens the file at relative (one or more levels) inside parent for reading.
FileHandle OpenFileIn(HANDLE parent, const wchar_t* relative, size_t length);

// The file's three times (all zeros keeps them) and its attributes (0
// keeps them) in one call.
bool SetTimesAndAttributes(HANDLE file, const FILETIME& time, DWORD attributes);

// The attributes as the handle sees them; INVALID_FILE_ATTRIBUTES when they
// cannot be read.
DWORD AttributesOf(HANDLE handle);

// Asks that the handle's file, or empty folder, go when its last handle
// closes (the handle needs delete access). False when refused: a folder not
// empty, a read-only file.
bool DeleteWhenClosed(HANDLE handle);

}  // namespace sfx
