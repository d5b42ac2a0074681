// The paths a payload record leads to below WorkDir, derived the same way by
// the extraction run and by the clean-up. Portable.
#pragma once

#include <cstddef>

namespace sfx {

constexpr size_t kPathSize = 260;

struct RecordPaths {
    char RelativeDir[kPathSize];   // "" or "SUB\DEEPER\"
    char FileName[kPathSize];      // the file name after the last backslash
    char TempArchive[kPathSize];   // WorkDir + RelativeDir + "~KV_CMPX.~~~"
    char TargetDir[kPathSize];     // WorkDir + RelativeDir, less one closing backslash
    char FinalFile[kPathSize];     // WorkDir + RelativeDir + FileName
};

using SplitPathFn = void (*)(const char* path, char* dir, char* name, char separator);

enum class RecordNameStatus {
    Ok,
    TooLong,            // 260 bytes or more: no path of it fits
    ShorterThanPrefix,  // the directory part is shorter than the path prefix
    Unsafe,             // the part below WorkDir could leave it (IsSafeRelativePath)
};

// The part of DeriveRecordPaths that needs no WorkDir: the descrambled record
// name is split at its last backslash (by splitPath, the stub's multi-byte
// aware helper; the packer splits byte-wise); its directory part loses the
// path prefix's length of bytes (relativeDir, "" or ending in a backslash);
// fileName is the part behind the last backslash, which may be empty. Both
// buffers hold kPathSize bytes.
RecordNameStatus SplitRecordName(const char* name, size_t prefixLength, SplitPathFn splitPath,
                                 char* relativeDir, char* fileName);

// SplitRecordName, then the paths below workDir. A name it refuses, or whose
// paths do not fit 259 characters, is refused: false.
bool DeriveRecordPaths(const char* name, size_t prefixLength, const char* workDir,
                       SplitPathFn splitPath, RecordPaths* paths);

}  // namespace sfx
