/*
 * Opens and creates folders and files by a name relative to a folder handle, through the NT calls,
 * so that a caller can go down a path one level at a time from handles it already holds. OpenIn is
 * the common way in and opens a link in the last level itself instead of its target. OpenFolderIn
 * and CreateFileIn then use the same handle to tell what was found from what was just made, and
 * check the attributes of what was found. No state is kept between calls.
 */
#include "win32/relative_file.h"

#include <winternl.h>

namespace sfx {

namespace {

// The NT names of what the headers leave out.
constexpr ULONG kFileOpen = 1;
constexpr ULONG kFileOpenIf = 3;
constexpr ULONG kFileNonDirectory = 0x40;
constexpr ULONG kFileSequentialOnly = 0x04;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kSynchronousIo = 0x20;  // FILE_SYNCHRONOUS_IO_NONALERT
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr ULONG_PTR kFileOpened = 1;    // IoStatus.Information after an open
constexpr ULONG_PTR kFileCreated = 2;
constexpr int kFileBasicInformation = 4;
constexpr int kFileDispositionInformation = 13;
constexpr int kFileEndOfFileInformation = 20;

// Handed to the NT calls as it is, so the order and types of the fields must match the system's
// basic information layout.
struct BasicInformation {
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    ULONG FileAttributes;
};

// name inside parent, as the NT calls take it; text and attributes live in
// the caller's frame.
void NameIn(HANDLE parent, const wchar_t* name, size_t length, UNICODE_STRING* text,
            OBJECT_ATTRIBUTES* attributes) {
    text->Buffer = const_cast<wchar_t*>(name);
    // The length is in bytes: 5 characters give 10. No terminator is needed, so name may point at
    // one level inside a longer path.
    text->Length = static_cast<USHORT>(length * sizeof(wchar_t));
    text->MaximumLength = text->Length;
    InitializeObjectAttributes(attributes, text, OBJ_CASE_INSENSITIVE, parent, nullptr);
}

// SYNCHRONIZE is added because NtCreateFile refuses synchronous I/O without it, and
// FILE_READ_ATTRIBUTES so that AttributesOf works on the handles opened here. The callers read
// io->Information only after a successful open.
NTSTATUS OpenIn(HANDLE parent, const wchar_t* name, size_t length, ACCESS_MASK access, ULONG share,
                ULONG disposition, ULONG options, HANDLE* out, IO_STATUS_BLOCK* io) {
    UNICODE_STRING text;
    OBJECT_ATTRIBUTES attributes;
    NameIn(parent, name, length, &text, &attributes);
    *out = INVALID_HANDLE_VALUE;
    // A failed open leaves *out as it was or null, either no handle.
    return NtCreateFile(out, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, io, nullptr,
                        FILE_ATTRIBUTE_NORMAL, share, disposition,
                        options | kSynchronousIo | kFileOpenReparsePoint, nullptr, 0);
}

bool SetInformation(HANDLE handle, void* information, ULONG size, int kind) {
    IO_STATUS_BLOCK io;
    return NT_SUCCESS(NtSetInformationFile(handle, &io, information, size,
                                           static_cast<FILE_INFORMATION_CLASS>(kind)));
}

}  // namespace

DWORD AttributesOf(HANDLE handle) {
    BasicInformation basic;
    IO_STATUS_BLOCK io;
    if (!NT_SUCCESS(NtQueryInformationFile(handle, &io, &basic, sizeof(basic),
                                           static_cast<FILE_INFORMATION_CLASS>(kFileBasicInformation)))) {
        // This value has every bit set, so the callers' bit tests treat unreadable attributes like
        // a link or a read-only file and refuse the object.
        return INVALID_FILE_ATTRIBUTES;
    }
    return basic.FileAttributes;
}

bool DeleteWhenClosed(HANDLE handle) {
    BOOLEAN deleteFile = TRUE;
    return SetInformation(handle, &deleteFile, sizeof(deleteFile), kFileDispositionInformation);
}

FolderOpen OpenFolderIn(HANDLE parent, const wchar_t* name, size_t length, FileHandle* out) {
    HANDLE handle;
    IO_STATUS_BLOCK io;
    // Delete sharing is left out, so the folder cannot be renamed or deleted while the handle
    // stays open.
    const NTSTATUS status = OpenIn(parent, name, length, FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, kFileOpenIf, FILE_DIRECTORY_FILE,
                                   &handle, &io);
    *out = FileHandle(handle);
    // Tested before the general failure, so that the caller can tell a file standing in the
    // folder's place from other errors.
    if (status == kStatusNotADirectory) return FolderOpen::NotAFolder;
    if (!NT_SUCCESS(status)) return FolderOpen::Failed;
    if (io.Information == kFileCreated) return FolderOpen::Made;
    // A folder there before may be a link.
    if ((AttributesOf(handle) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        out->Close();
        return FolderOpen::Link;
    }
    return FolderOpen::Held;
}

// Opens with kFileOpenIf, which leaves existing contents alone, so that the attributes can be
// checked before anything is lost. A failed open, or a file that is refused, gives an invalid
// handle.
FileHandle CreateFileIn(HANDLE parent, const wchar_t* name, size_t length) {
    HANDLE handle;
    IO_STATUS_BLOCK io;
    OpenIn(parent, name, length, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, kFileOpenIf,
           kFileNonDirectory | kFileSequentialOnly, &handle, &io);
    FileHandle file(handle);
    if (file.valid() && io.Information == kFileOpened) {
        // There before: only a plain file that may be written is emptied.
        LARGE_INTEGER empty = {};
        if ((AttributesOf(handle) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !SetInformation(handle, &empty, sizeof(empty), kFileEndOfFileInformation)) {
            file.Close();
        }
    }
    return file;
}

FileHandle OpenFileIn(HANDLE parent, const wchar_t* relative, size_t length) {
    HANDLE handle;
    IO_STATUS_BLOCK io;
    OpenIn(parent, relative, length, GENERIC_READ, FILE_SHARE_READ, kFileOpen,
           kFileNonDirectory | kFileSequentialOnly, &handle, &io);
    return FileHandle(handle);
}

bool SetTimesAndAttributes(HANDLE file, const FILETIME& time, DWORD attributes) {
    // Zeroing matters: ChangeTime stays 0, which tells the system to leave that time as it is.
    // Attributes of 0 likewise change nothing.
    BasicInformation basic = {};
    basic.CreationTime.LowPart = time.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(time.dwHighDateTime);
    basic.LastAccessTime = basic.CreationTime;
    basic.LastWriteTime = basic.CreationTime;
    basic.FileAttributes = attributes;
    return SetInformation(file, &basic, sizeof(basic), kFileBasicInformation);
}

}  // namespace sfx
