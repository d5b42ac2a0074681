// Path helpers. The stub's own paths are UTF-8 (win32/wide_path.h), which
// they walk byte by byte; the ...Cp forms step through a given code page by
// whole characters, so that the trail byte of a double-byte character is
// never taken for a backslash.
//
// Buffers belong to the caller and are not length-checked: SplitPath needs
// each output to hold the whole input and its terminator, AppendBackslash
// needs room for one more byte.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

// Splits path after the last separator (the first character is examined only
// in a one-character path): dir gets everything up to and including it, name
// the rest. Without a separator dir is empty and name is the whole path.
void SplitPath(const char* path, char* dir, char* name, char separator);

// Byte offset of the n-th character equal to c; 0 when there is none (an
// n-th match at offset 0 also gives 0).
int32_t FindNthChar(const char* text, char c, int32_t n);

// Appends a backslash unless text is empty or already ends in one.
void AppendBackslash(char* text);

// Drops one closing backslash, if there is one.
void RemoveBackslash(char* text);

// True when the last character of text is c.
bool EndsWithChar(const char* text, char c);

// True when path (UTF-8) names a link of any kind (a reparse point: a symbolic link,
// a junction, a mount point). False when it is none or cannot be read.
bool IsReparsePoint(const char* path);

// The same operations for text in a given code page, stepping by its whole
// characters (double-byte behaviour can be checked on any system).
void SplitPathCp(UINT codePage, const char* path, char* dir, char* name, char separator);
int32_t FindNthCharCp(UINT codePage, const char* text, char c, int32_t n);
void AppendBackslashCp(UINT codePage, char* text);
void RemoveBackslashCp(UINT codePage, char* text);
bool EndsWithCharCp(UINT codePage, const char* text, char c);

}  // namespace sfx
