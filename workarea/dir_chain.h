// Creating and removing the directory chain of a record below WorkDir.
#pragma once

#include <windows.h>

#include <cstddef>

#include "win32/outcome.h"

namespace sfx {

// Level paths (base and chain prefix) longer than this are refused.
constexpr size_t kLevelPathSize = 256;

// Makes every level of chain (a relative path, each level closed by a
// backslash) below base. Returns true, or false with the failure recorded
// (outcome -13, message 9 naming the first level that could not be made);
// levels made before stay.
bool CreateDirChain(const char* base, const char* chain, Failure* failure);

// Removes the levels of chain below base, deepest first; never base itself,
// and never a directory that is not empty. Leaves the current directory at
// "c:\" (unless the chain is empty).
void RemoveDirChain(const char* base, const char* chain);

// True when a file can be created in dir.
bool IsDirWritable(const char* dir);

// CreateDirChain with another directory-creating call in place of
// CreateDirectoryA, so tests can make a level fail with a chosen error.
using CreateDirectoryFn = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
bool CreateDirChainWith(const char* base, const char* chain, CreateDirectoryFn createDirectory,
                        Failure* failure);

}  // namespace sfx
