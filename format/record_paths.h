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

// The descrambled record name is split at its last backslash (by splitPath,
// the multi-byte aware helper); its directory part loses the path prefix's
// length of bytes. A name that would leave WorkDir, whose directory part is
// shorter than the prefix, or whose paths do not fit 259 characters, is
// refused: false.
using SplitPathFn = void (*)(const char* path, char* dir, char* name, char separator);
bool DeriveRecordPaths(const char* name, size_t prefixLength, const char* workDir,
                       SplitPathFn splitPath, RecordPaths* paths);

}  // namespace sfx
