// Creating and removing the directory chain of a record below WorkDir.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sfx {

// Level paths (base and chain prefix) longer than this are refused.
constexpr size_t kLevelPathSize = 256;

// Makes every level of chain (a relative path, each level closed by a
// backslash) below base. Returns 1, or 0 after reporting message 9 for the
// first level that could not be made; levels made before stay.
int CreateDirChain(const char* base, const char* chain);

// Removes the levels of chain below base, deepest first; never base itself,
// and never a directory that is not empty. Leaves the current directory at
// "c:\" (unless the chain is empty). Always returns 1.
int RemoveDirChain(const char* base, const char* chain);

// 1 when a file can be created in dir.
int IsDirWritable(const char* dir);

// CreateDirChain with another directory-creating call in place of
// CreateDirectoryA, so tests can make a level fail with a chosen error.
using CreateDirectoryFn = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
int CreateDirChainWith(const char* base, const char* chain, CreateDirectoryFn createDirectory);

}  // namespace sfx
