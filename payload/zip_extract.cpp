#include "payload/zip_extract.h"

#include <windows.h>

#include "win32/message_pump.h"
#include "win32/wide_path.h"
#include "win32/win_handle.h"
#include "zip/zip_reader.h"
#include "ui/progress_window.h"

namespace sfx {

namespace {

// The attribute bits a member may carry over to its file.
constexpr DWORD kMemberAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

struct ExtractContext {
    HWND progressWindow;
    UINT codePage;  // of the member names
    FileHandle archive;
    FileHandle member;
    wchar_t memberName[MAX_PATH];  // the open member's, wide
};

bool ReadArchive(void* context, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
    auto* ctx = static_cast<ExtractContext*>(context);
    *got = 0;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(ctx->archive.get(), position, nullptr, FILE_BEGIN)) return false;
    DWORD read = 0;
    if (!ReadFile(ctx->archive.get(), buffer, static_cast<DWORD>(size), &read, nullptr)) return false;
    *got = read;
    return true;
}

bool OpenMember(void* context, const ZipMemberInfo& member) {
    auto* ctx = static_cast<ExtractContext*>(context);
    // The name as packed, in the names' code page; one it does not define
    // is not written.
    if (MultiByteToWideChar(ctx->codePage, MB_ERR_INVALID_CHARS, member.Name, -1, ctx->memberName,
                            MAX_PATH) == 0) {
        return false;
    }
    // A read-only file of that name stays as it was. CREATE_ALWAYS fails on
    // one anyway; asking first keeps that true where the file system would
    // let this process write regardless (wine run as root, for one).
    const DWORD existing = GetFileAttributesW(ctx->memberName);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) return false;
    // Nor is a link written through: the file would land where it points.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    // CREATE_ALWAYS creates the file or truncates an existing one.
    ctx->member = FileHandle(CreateFileW(ctx->memberName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return ctx->member.valid();
}

bool WriteMember(void* context, const uint8_t* data, size_t size) {
    auto* ctx = static_cast<ExtractContext*>(context);
    DWORD written = 0;
    return WriteFile(ctx->member.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

bool CloseMember(void* context, const ZipMemberInfo& member) {
    auto* ctx = static_cast<ExtractContext*>(context);
    // The last-write time from the central header's local date and time.
    // A date that does not convert leaves the time as it is.
    FILETIME local;
    FILETIME utc;
    if (DosDateTimeToFileTime(member.DosDate, member.DosTime, &local) &&
        LocalFileTimeToFileTime(&local, &utc)) {
        SetFileTime(ctx->member.get(), nullptr, nullptr, &utc);
    }
    if (!ctx->member.Close()) return false;
    DWORD attributes = member.Attributes & kMemberAttributeMask;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    SetFileAttributesW(ctx->memberName, attributes);
    return true;
}

void SendProgress(void* context, int32_t percent) {
    auto* ctx = static_cast<ExtractContext*>(context);
    // wParam carries the percentage cut to 16 bits and sign-extended.
    const WPARAM wParam = static_cast<WPARAM>(static_cast<INT_PTR>(static_cast<int16_t>(percent)));
    SendMessageA(ctx->progressWindow, WM_EXTRACT_PROGRESS, wParam, static_cast<LPARAM>(percent));
}

void Pump(void*) { DrainMessageQueue(); }

}  // namespace

int32_t ExtractMemberArchive(const char* path, UINT codePage, HWND progressWindow) {
    // A path that does not fit is refused, never cut.
    if (path == nullptr || lstrlenA(path) >= MAX_PATH) return kZipCannotOpen;

    ExtractContext context;
    context.progressWindow = progressWindow;
    context.codePage = codePage;
    context.archive = FileHandle(CreateFileW(WidePath(path).get(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!context.archive.valid()) return kZipCannotOpen;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(context.archive.get(), &size)) return kZipReadFailed;

    ZipReaderCallbacks callbacks = {};
    callbacks.Context = &context;
    callbacks.ArchiveSize = static_cast<uint64_t>(size.QuadPart);
    callbacks.Read = ReadArchive;
    callbacks.OpenMember = OpenMember;
    callbacks.Write = WriteMember;
    callbacks.CloseMember = CloseMember;
    callbacks.Progress = SendProgress;
    callbacks.Pump = Pump;
    return ExtractZipArchive(callbacks);
}

}  // namespace sfx
