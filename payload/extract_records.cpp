#include "payload/extract_records.h"

#include <cstring>

#include "format/payload_record.h"
#include "payload/payload_stream.h"
#include "payload/zip_extract.h"
#include "res/resource_ids.h"
#include "ui/progress_update.h"
#include "win32/error_number.h"
#include "win32/file_stream.h"
#include "win32/path_helpers.h"
#include "win32/wide_path.h"
#include "workarea/dir_chain.h"
#include "workarea/workdir_hold.h"

namespace sfx {

namespace {

// Files inside the working directory are opened as themselves, never as what
// a link there would point to.
constexpr DWORD kNoLink = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

// Creates the temporary archive empty (or cuts an existing one to length 0)
// and closes it again. False, with the C runtime's error number, on failure.
bool CreateTempArchive(const char* path, int* errorNumber) {
    // A link in its place is refused, as a file that cannot be created.
    if (IsReparsePoint(path)) {
        *errorNumber = PosixErrorNumber(ERROR_ACCESS_DENIED);
        return false;
    }
    FileHandle file(CreateFileW(WidePath(path).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, kNoLink, nullptr));
    if (file.valid()) return true;
    *errorNumber = PosixErrorNumber(GetLastError());
    return false;
}

// Copies a record's data from the executable into the temporary archive in
// 8192-byte chunks, one progress update per chunk.
OutcomeCode CopyRecordData(ReadStream& self, WriteStream& archive, int32_t dataSize,
                           ProgressWindowState& window) {
    static uint8_t chunk[kChunkSize];
    ProgressState& progress = *window.Progress;
    const int32_t chunkCount = ChunkCount(dataSize);
    BeginRecordSpan(&progress, chunkCount);
    int32_t left = dataSize;
    for (int32_t i = 0; i < chunkCount; ++i) {
        const DWORD size = static_cast<DWORD>(left < kChunkSize ? left : kChunkSize);
        if (!self.Read(chunk, size)) return kOutcomeChunkReadFailed;
        if (!archive.Write(chunk, size)) return kOutcomeChunkWriteFailed;
        left -= static_cast<int32_t>(size);
        ++progress.ChunksDone;
        UpdateProgress(window, 0);
    }
    return kOutcomeSuccess;
}

// Expands the temporary archive in TargetDir, then restores the current
// directory and deletes the archive. Returns the reader's result.
int32_t ExpandInTargetDir(const RecordPaths& paths, UINT codePage, HWND progressWindow) {
    // Saved by its wide name: a caller's folder that the ANSI code page cannot
    // spell would not be found again, and the setup program would start in
    // the working folder instead.
    wchar_t saved[MAX_PATH];
    const DWORD savedLength = GetCurrentDirectoryW(MAX_PATH, saved);
    int32_t result = -1;
    // The member is written into the current directory: expanding anywhere
    // but TargetDir would write outside the working directory.
    if (SetCurrentDirectoryW(WidePath(paths.TargetDir).get())) {
        result = ExtractMemberArchive(paths.TempArchive, codePage, progressWindow);
    }
    if (savedLength > 0 && savedLength < MAX_PATH) SetCurrentDirectoryW(saved);
    DeleteFileW(WidePath(paths.TempArchive).get());
    return result;
}

// Gives the expanded file the record's time as creation, access and write
// time. A file that cannot be opened (renamed by the archive, read-only)
// keeps its times.
void StampFileTimes(const char* path, uint32_t dosDateTime) {
    FileHandle file(CreateFileW(WidePath(path).get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return;
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(RecordDosDate(dosDateTime), RecordDosTime(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc)) {
        return;  // a date the system rejects sets no time at all
    }
    SetFileTime(file.get(), &utc, &utc, &utc);
}

// One record, from its name to its time stamp.
OutcomeCode ExtractRecord(ReadStream& self, const NameCoding& names, const char* WorkDir,
                          ProgressWindowState& window, Failure* failure) {
    RecordHead head;
    RecordPaths paths;
    const OutcomeCode named = ReadRecordName(self, names, WorkDir, &head, &paths);
    if (named != kOutcomeSuccess) return named;
    if (!CreateDirChain(WorkDir, paths.RelativeDir, failure)) return failure->Outcome;
    // The executable is closed before either message is shown.
    int errorNumber = 0;
    if (!CreateTempArchive(paths.TempArchive, &errorNumber)) {
        self.Close();
        return Fail(failure, kOutcomeTempArchiveFailed, IDS_CANNOT_CREATE_FILE, paths.TempArchive,
                    errorNumber);
    }
    WriteStream archive(CreateFileW(WidePath(paths.TempArchive).get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, kNoLink, nullptr));
    if (!archive.valid()) {
        self.Close();
        return Fail(failure, kOutcomeTempArchiveFailed, IDS_CANNOT_OPEN_FILE, paths.TempArchive);
    }
    const OutcomeCode tail = ReadRecordTail(self, &head);
    if (tail != kOutcomeSuccess) return tail;

    const OutcomeCode copied = CopyRecordData(self, archive, head.DataSize, window);
    if (copied != kOutcomeSuccess) return copied;
    if (!archive.Close()) return kOutcomeChunkWriteFailed;

    if (ExpandInTargetDir(paths, names.CodePage, window.ProgressWindow) != 1) {
        // IDS_DECOMPRESS_FAILED names the record's file.
        return Fail(failure, kOutcomeExpansionFailed, 0, paths.FinalFile);
    }
    UpdateProgress(window, 100);
    StampFileTimes(paths.FinalFile, head.DosDateTime);
    return kOutcomeSuccess;
}

}  // namespace

OutcomeCode ExtractRecords(ReadStream& self, const ConfigBlock& block, const char* WorkDir,
                           const FileHandle& hold, ProgressWindowState& window,
                           Failure* failure) {
    window.Progress->ChunksDone = 0;
    const NameCoding names = NameCodingOf(block);
    for (int32_t i = 0; i < block.RecordCount; ++i) {
        if (!WorkDirIsHeld(hold, WorkDir)) {
            return Fail(failure, kOutcomeDirChainFailed, IDS_CANNOT_CREATE_DIR, WorkDir);
        }
        const OutcomeCode outcome = ExtractRecord(self, names, WorkDir, window, failure);
        if (outcome != kOutcomeSuccess) return outcome;
    }
    return kOutcomeSuccess;
}

}  // namespace sfx
