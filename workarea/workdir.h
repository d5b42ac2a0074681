// The per-run working directory under TEMP or the Windows directory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr size_t kWorkDirSize = 128;

// The working directory with its closing backslash; empty when none.
extern char WorkDir[kWorkDirSize];
// True when this run created WorkDir.
extern BOOL WorkDirCreated;

// Picks and creates a fresh working directory. Returns false when none could
// be created; WorkDir is then empty.
bool ChooseWorkDir(char* workDir);

}  // namespace sfx
