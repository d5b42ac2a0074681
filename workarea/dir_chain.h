// Creating and removing the directory chain of a record below WorkDir. Paths
// are UTF-8 (win32/wide_path.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "win32/outcome.h"
#include "win32/path_helpers.h"

namespace sfx {

// Level paths (base and chain prefix) longer than this are refused.
constexpr size_t kLevelPathSize = 256;

// Makes every level of chain (a relative path, each level closed by a
// backslash) below base. A level that exists already counts unless it is a
// link: nothing is ever written through one. Returns true, or false with the
// failure recorded (outcome -13, IDS_CANNOT_CREATE_DIR naming the first level that could
// not be made or is a link); levels made before stay.
bool CreateDirChain(const char* base, const char* chain, Failure* failure);

// Removes the levels of chain below base, deepest first; never base itself,
// and never a directory that is not empty. When any level is a link nothing
// is removed: a removal through it would reach outside base. Leaves the current directory at
// "c:\" (unless the chain is empty).
void RemoveDirChain(const char* base, const char* chain);

// Deletes the file at path, read-only or not, as itself: a link there goes as
// a link and its target is never touched. The file is opened without
// following a link, and its read-only attribute cleared and its deletion
// asked through that handle.
void DeleteWorkFile(const char* path);

// True when a file can be created in dir.
bool IsDirWritable(const char* dir);

// Tells whether a path is a link; IsReparsePoint, or a test's own.
using IsLinkFn = bool (*)(const char* path);

// True when base (without its closing backslash) or a level of chain below
// it is a link by isLink. A chain too long to join counts as one.
bool ChainHasLink(const char* base, const char* chain, IsLinkFn isLink = IsReparsePoint);

// CreateDirChain with another directory-creating call in place of
// CreateDirectoryUtf8, so tests can make a level fail with a chosen error, and
// another link test, since Wine shows no Unix link as a reparse point.
using CreateDirectoryFn = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
bool CreateDirChainWith(const char* base, const char* chain, CreateDirectoryFn createDirectory,
                        Failure* failure, IsLinkFn isLink = IsReparsePoint);

}  // namespace sfx
