// Creating and removing the directory chain of a record below WorkDir.
#pragma once

namespace sfx {

// Makes every level of chain (a relative path, each level closed by a
// backslash) below base. Returns 1, or 0 after reporting message 9.
int CreateDirChain(const char* base, const char* chain);

// Removes the levels of chain below base, deepest first; never base itself.
int RemoveDirChain(const char* base, const char* chain);

// 1 when a file can be created in dir.
int IsDirWritable(const char* dir);

}  // namespace sfx
