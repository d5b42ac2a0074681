// Multi-byte aware path helpers: they step through strings by whole
// characters of the ANSI code page, so the trail byte of a double-byte
// character is never taken for a backslash.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

void SplitPath(const char* path, char* dir, char* name, char separator);
int32_t FindNthChar(const char* text, char c, int32_t n);
void AppendBackslash(char* text);
void RemoveBackslash(char* text);
int EndsWithChar(const char* text, char c);

}  // namespace sfx
