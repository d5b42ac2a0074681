#include "format/record_paths.h"

#include <cstring>

#include "format/safe_name.h"

namespace sfx {

namespace {

constexpr char kTempArchiveName[] = "~KV_CMPX.~~~";

// out = a + b + c when it fits kPathSize with its terminator.
bool Join(char* out, const char* a, const char* b, const char* c) {
    const size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    if (la + lb + lc >= kPathSize) return false;
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb);
    std::memcpy(out + la + lb, c, lc + 1);
    return true;
}

}  // namespace

RecordNameStatus SplitRecordName(const char* name, size_t prefixLength, SplitPathFn splitPath,
                                 char* relativeDir, char* fileName) {
    if (std::strlen(name) >= kPathSize) return RecordNameStatus::TooLong;
    char dirPart[kPathSize];
    splitPath(name, dirPart, fileName, '\\');
    const size_t dirLength = std::strlen(dirPart);
    if (dirLength < prefixLength) return RecordNameStatus::ShorterThanPrefix;
    std::memcpy(relativeDir, dirPart + prefixLength, dirLength - prefixLength + 1);

    // Shorter than the name, so it fits.
    char relativeFile[kPathSize];
    Join(relativeFile, relativeDir, fileName, "");
    return IsSafeRelativePath(relativeFile) ? RecordNameStatus::Ok : RecordNameStatus::Unsafe;
}

bool DeriveRecordPaths(const char* name, size_t prefixLength, const char* workDir,
                       SplitPathFn splitPath, RecordPaths* paths) {
    if (SplitRecordName(name, prefixLength, splitPath, paths->RelativeDir, paths->FileName) !=
        RecordNameStatus::Ok) {
        return false;
    }

    if (!Join(paths->TempArchive, workDir, paths->RelativeDir, kTempArchiveName)) return false;
    if (!Join(paths->FinalFile, workDir, paths->RelativeDir, paths->FileName)) return false;
    if (!Join(paths->TargetDir, workDir, paths->RelativeDir, "")) return false;
    // One closing single-byte backslash goes; the directory part always ends
    // in one when it is not empty, and WorkDir always does.
    const size_t targetLength = std::strlen(paths->TargetDir);
    if (targetLength > 0 && paths->TargetDir[targetLength - 1] == '\\') {
        paths->TargetDir[targetLength - 1] = '\0';
    }
    return true;
}

}  // namespace sfx
