#include "payload/extraction_run.h"

#include <cstring>
#include <utility>

#include "app/error_number.h"
#include "app/messages.h"
#include "app/stub_state.h"
#include "format/payload_record.h"
#include "launch/launch.h"
#include "payload/config_load.h"
#include "payload/payload_stream.h"
#include "payload/zip_extract.h"
#include "res/resource_ids.h"
#include "ui/password.h"
#include "ui/progress_update.h"
#include "ui/progress_window.h"
#include "workarea/dir_chain.h"
#include "workarea/workdir.h"

namespace sfx {

char FailedRecordName[MAX_PATH];

namespace {

// Creates the temporary archive empty (or cuts an existing one to length 0)
// and closes it again. Returns 0, or the error number of the failure.
int CreateTempArchive(const char* path) {
    FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? 0 : PosixErrorNumber(GetLastError());
}

// Copies a record's data from the executable into the temporary archive in
// 8192-byte chunks, one progress update per chunk.
OutcomeCode CopyRecordData(ReadStream& self, WriteStream& archive, int32_t dataSize) {
    static uint8_t chunk[kChunkSize];
    const int32_t chunkCount = ChunkCount(dataSize);
    BeginRecordSpan(&Progress, chunkCount);
    int32_t left = dataSize;
    for (int32_t i = 0; i < chunkCount; ++i) {
        const DWORD size = static_cast<DWORD>(left < kChunkSize ? left : kChunkSize);
        if (!self.Read(chunk, size)) return kOutcomeChunkReadFailed;
        if (!archive.Write(chunk, size)) return kOutcomeChunkWriteFailed;
        left -= static_cast<int32_t>(size);
        ++Progress.ChunksDone;
        UpdateProgress(0);
    }
    return kOutcomeSuccess;
}

// Expands the temporary archive in TargetDir, then restores the current
// directory and deletes the archive. Returns the reader's result.
int32_t ExpandInTargetDir(const RecordPaths& paths) {
    char saved[MAX_PATH];
    const DWORD savedLength = GetCurrentDirectoryA(sizeof(saved), saved);
    int32_t result = -1;
    // The member is written into the current directory: expanding anywhere
    // but TargetDir would write outside the working directory.
    if (SetCurrentDirectoryA(paths.TargetDir)) {
        result = ExtractMemberArchive(paths.TempArchive);
    }
    if (savedLength > 0 && savedLength < sizeof(saved)) SetCurrentDirectoryA(saved);
    DeleteFileA(paths.TempArchive);
    return result;
}

// Gives the expanded file the record's time as creation, access and write
// time. A file that cannot be opened (renamed by the archive, read-only)
// keeps its times.
void StampFileTimes(const char* path, uint32_t dosDateTime) {
    FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!file.valid()) return;
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(RecordDosDate(dosDateTime), RecordDosTime(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc)) {
        return;  // a date the system rejects sets no time at all
    }
    SetFileTime(file.get(), &utc, &utc, &utc);
}

// One record, from its name to its time stamp.
OutcomeCode ExtractRecord(ReadStream& self, size_t prefixLength) {
    RecordHead head;
    RecordPaths paths;
    const OutcomeCode named = ReadRecordName(self, prefixLength, &head, &paths);
    if (named != kOutcomeSuccess) return named;
    if (!CreateDirChain(WorkDir, paths.RelativeDir)) return kOutcomeDirChainFailed;
    // The executable is closed before either message is shown.
    const int errorNumber = CreateTempArchive(paths.TempArchive);
    if (errorNumber != 0) {
        self.Close();
        ReportStringMessage(ProgressWindow, MB_OK, IDS_CANNOT_CREATE_FILE, paths.TempArchive,
                            errorNumber);
        return kOutcomeTempArchiveFailed;
    }
    WriteStream archive(CreateFileA(paths.TempArchive, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!archive.valid()) {
        self.Close();
        ReportStringMessage(ProgressWindow, MB_OK, IDS_CANNOT_OPEN_FILE, paths.TempArchive);
        return kOutcomeTempArchiveFailed;
    }
    const OutcomeCode tail = ReadRecordTail(self, &head);
    if (tail != kOutcomeSuccess) return tail;

    const OutcomeCode copied = CopyRecordData(self, archive, head.DataSize);
    if (copied != kOutcomeSuccess) return copied;
    if (!archive.Close()) return kOutcomeChunkWriteFailed;

    if (ExpandInTargetDir(paths) != 1) {
        lstrcpynA(FailedRecordName, paths.FinalFile, sizeof(FailedRecordName));
        return kOutcomeExpansionFailed;
    }
    UpdateProgress(100);
    StampFileTimes(paths.FinalFile, head.DosDateTime);
    return kOutcomeSuccess;
}

}  // namespace

OutcomeCode RunExtraction(HINSTANCE instance) {
    ConfigBlock block;
    const OutcomeCode loaded = LoadConfigBlock(instance, &block);
    if (loaded != kOutcomeSuccess) return loaded;
    if (!ConfirmInstall(block.ProductTitle)) return kOutcomeDeclined;
    if (Password[0] != '\0' && !CheckPassword()) return kOutcomeWrongPassword;
    if (!Options.SilentMode) {
        ShowWindow(ProgressWindow, SW_SHOWNORMAL);
        UpdateWindow(ProgressWindow);
    }

    // The stream's buffer is large; it lives here for the whole run.
    ReadStream self;
    const OutcomeCode opened = OpenOwnPayload(instance, block, /*checkExpectedSize=*/true, &self);
    if (opened != kOutcomeSuccess) return opened;

    Progress.ChunksDone = 0;
    const size_t prefixLength = std::strlen(block.PathPrefix);
    for (int32_t i = 0; i < block.RecordCount; ++i) {
        const OutcomeCode outcome = ExtractRecord(self, prefixLength);
        if (outcome != kOutcomeSuccess) return outcome;
    }

    if (!Options.SilentMode) {
        ShowWindow(ProgressWindow, SW_SHOWNORMAL);
        UpdateWindow(ProgressWindow);
        UpdateWindow(PercentBar);
    }
    // The executable stays open, and closed to writers, until the setup
    // program and the clean-up are done.
    if (block.SetupCommand[0] != '\0') LaunchSetup(block.SetupCommand);
    return kOutcomeSuccess;
}

}  // namespace sfx
