// The per-run working directory under TEMP or the Windows directory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr size_t kWorkDirSize = 128;

// The working directory with its closing backslash; empty when none.
extern char WorkDir[kWorkDirSize];
// True when this run created WorkDir; after a successful selection it always
// is, since the selection only ever takes a directory it made itself.
extern BOOL WorkDirCreated;

// Picks and creates a fresh working directory under TEMP or, failing that,
// under the Windows directory. Returns false when none could be created;
// workDir is then empty.
bool ChooseWorkDir(char* workDir);

// The free bytes of the drive with the given root; 0 when they cannot be read.
uint64_t DriveFreeBytes(const char* root);

// The drive queries the selection makes; tests substitute their own.
struct DriveQueries {
    UINT (*driveType)(const char* root);
    uint64_t (*freeBytes)(const char* root);
};
extern const DriveQueries kSystemDriveQueries;

// Creates a fresh ~EXBnnnn directory under base and writes it, with its
// closing backslash, to workDir (kWorkDirSize bytes). Returns 0 and leaves
// workDir alone when base is absent or empty, too long, on a removable drive,
// on a drive with fewer than requiredBytes free, or when no name under it can
// be created.
int TryWorkDirBase(const char* base, char* workDir, uint64_t requiredBytes,
                   const DriveQueries& queries = kSystemDriveQueries);

// ChooseWorkDir with substituted drive queries.
bool ChooseWorkDirWith(char* workDir, const DriveQueries& queries);

}  // namespace sfx
