// The per-run working directory under TEMP or the Windows directory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr size_t kWorkDirSize = 128;

// Paths here are UTF-8 (win32/wide_path.h).
//
// Picks and creates a fresh working directory, closed to other users, under
// the system's own temporary folder when run as SYSTEM, then under TEMP or,
// failing that, under the Windows directory, and writes it with its closing backslash to
// workDir (kWorkDirSize bytes). Returns false when none could be created;
// workDir is then empty. The selection only ever takes a directory it made
// itself, so true also means that this run created workDir.
bool ChooseWorkDir(char* workDir);

// The free bytes of the drive with the given root; 0 when they cannot be read.
uint64_t DriveFreeBytes(const char* root);

// The system queries the selection makes; tests substitute their own.
struct DriveQueries {
    UINT (*driveType)(const char* root);
    uint64_t (*freeBytes)(const char* root);
    // Writes the system's own temporary folder (GetTempPath2W) when the
    // process runs as SYSTEM and the call exists, else an empty string.
    void (*systemTemp)(char* out, DWORD size);
    // Creates a candidate directory; null: CreateDirectoryUtf8. Wine keeps no
    // access list, so tests look at the one passed here.
    BOOL(WINAPI* createDirectory)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
};
extern const DriveQueries kSystemDriveQueries;

// Creates a fresh ~EXBnnnn directory under base and writes it, with its
// closing backslash, to workDir (kWorkDirSize bytes). Returns false and leaves
// workDir alone when base is absent or empty, too long, on a removable drive,
// on a drive with fewer than requiredBytes free, or when no name under it can
// be created.
bool TryWorkDirBase(const char* base, char* workDir, uint64_t requiredBytes,
                    const DriveQueries& queries = kSystemDriveQueries);

// ChooseWorkDir with substituted drive queries.
bool ChooseWorkDirWith(char* workDir, const DriveQueries& queries);

}  // namespace sfx
