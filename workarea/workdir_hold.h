// The handle that holds the working directory from its creation to its
// removal, and the check that its path still names it.
#pragma once

#include <windows.h>

#include "win32/win_handle.h"

namespace sfx {

// Opens workDir (with or without its closing backslash) for listing, without
// following a link and without sharing delete access: while the handle is
// open nobody can rename or delete the directory (which takes delete
// access), and NTFS refuses to rename a folder above it too. Other opens,
// the setup program's and the stub's own current directory among them, are
// not hindered. An invalid handle when it cannot be opened.
FileHandle HoldWorkDir(const char* workDir);

// True when workDir still names the held directory: opened without following
// a link it is no link and is the same directory (volume and file index) as
// the handle's. The index is compared rather than the handle's final path,
// which spells each level by its long name, while TEMP often holds short
// ones. False when either cannot be read.
bool WorkDirIsHeld(const FileHandle& hold, const char* workDir);

// Removes the held directory when it is empty, through a handle that was
// checked to be the held directory: the hold itself cannot delete (a handle
// with delete access would hinder every open that does not share it), and
// nothing is removed by a path that might lead elsewhere by then. Returns
// true when the hold has ended: the directory went, or its path names
// something else. A directory that is not empty yet is held again (after
// the same check) and false returned, so that a later clean-up can finish.
bool RemoveHeldWorkDir(FileHandle& hold, const char* workDir);

}  // namespace sfx
