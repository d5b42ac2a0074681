#include "win32/messages.h"

#include <cstdarg>
#include <cstring>

#include "res/resource_ids.h"
#include "win32/log_path.h"
#include "win32/own_image.h"
#include "win32/path_helpers.h"
#include "win32/text_language.h"

namespace sfx {

namespace {

constexpr char kDefaultLogName[] = "SETUP.LOG";

// Bounded buffers for wide paths: the log path is at most 259 characters,
// and the long form of its levels may be longer than the short.
constexpr DWORD kWidePathSize = 1024;

template <typename Fn>
Fn Kernel32Call(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// True when the path that the system reached for file is the one asked for:
// asked made full and long, compared without regard to case. The system's
// answer has its \\?\ (or \\?\UNC\) prefix dropped. Systems without
// GetFinalPathNameByHandleW (before Vista) pass.
bool FinalPathIs(HANDLE file, const wchar_t* asked) {
    using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    const auto finalPath = Kernel32Call<FinalPathFn>("GetFinalPathNameByHandleW");
    if (finalPath == nullptr) return true;
    static wchar_t reached[kWidePathSize];
    static wchar_t wide[kWidePathSize];
    static wchar_t full[kWidePathSize];
    const DWORD reachedLength = finalPath(file, reached, kWidePathSize, 0);
    if (reachedLength == 0 || reachedLength >= kWidePathSize) return false;
    const DWORD fullLength = GetFullPathNameW(asked, kWidePathSize, full, nullptr);
    if (fullLength == 0 || fullLength >= kWidePathSize) return false;
    const DWORD longLength = GetLongPathNameW(full, wide, kWidePathSize);
    if (longLength == 0 || longLength >= kWidePathSize) return false;
    wchar_t* system = reached;
    if (reachedLength > 4 && system[0] == L'\\' && system[1] == L'\\' && system[2] == L'?' &&
        system[3] == L'\\') {
        system += 4;
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, system, 4, L"UNC\\", 4) ==
            CSTR_EQUAL) {
            system += 2;
            system[0] = L'\\';
        }
    }
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, system, -1, wide, -1) == CSTR_EQUAL;
}

// Marks the open file for deletion when its handle closes (Vista and later,
// like the check that calls for it).
void DeleteThroughHandle(HANDLE file) {
    using SetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    const auto setInfo = Kernel32Call<SetInfoFn>("SetFileInformationByHandle");
    if (setInfo == nullptr) return;
    BOOLEAN deleteFile = TRUE;
    setInfo(file, 4 /* FileDispositionInfo */, &deleteFile, sizeof(deleteFile));
}

// Opens the log, shared for reading and writing, without following a link in
// its last level. A link, or a file with more than one name (a hard link to
// a file elsewhere, perhaps one that only an administrator may write), is not
// written: an elevated run would write there on someone else's behalf; nor
// is a file reached through a link in a folder above it.
HANDLE OpenLogFile(const wchar_t* logPath) {
    HANDLE file = CreateFileW(logPath, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks > 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    if (!FinalPathIs(file, logPath)) {
        // What was created through the link goes again, through the handle.
        if (created) DeleteThroughHandle(file);
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    // Emptied only once it has shown to be a file of its own.
    SetEndOfFile(file);
    return file;
}

// Appends one line to the log, which stays open for the whole run: its path
// is checked once and cannot lead elsewhere later.
void AppendLogLine(HANDLE file, const char* text) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
}

// dir followed by name (UTF-8) into path, when the
// whole fits MAX_PATH characters with its terminator.
bool JoinLogPath(wchar_t* path, const wchar_t* dir, const char* name) {
    const int dirLength = lstrlenW(dir);
    wchar_t wideName[MAX_PATH];
    const int nameLength = MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, MAX_PATH);
    if (nameLength == 0 || dirLength + nameLength > MAX_PATH) return false;
    std::memcpy(path, dir, sizeof(wchar_t) * dirLength);
    std::memcpy(path + dirLength, wideName, sizeof(wchar_t) * nameLength);
    return true;
}

}  // namespace

int ReportMessage(const MessageSink& sink, HWND owner, const char* text, const char* caption,
                  UINT type) {
    if (!sink.SilentMode) return MessageBoxA(owner, text, caption, type);
    AppendLogLine(sink.LogFile, text);
    return IDOK;
}

HANDLE InitSilentLog(HINSTANCE instance, char* logPath, size_t logPathSize, char* refusedPath) {
    refusedPath[0] = '\0';
    // The installer's own folder is found by its wide name, so that the log
    // beside it works in a folder whose name the ANSI code page cannot spell.
    wchar_t ownDir[MAX_PATH];
    const bool haveOwnDir = OwnFolderWide(instance, ownDir);
    wchar_t path[MAX_PATH];
    bool placed = false;
    if (logPathSize > 0 && logPath[0] != '\0' && !IsRefusedLogPath(logPath)) {
        // Each as long as the longest -f2 value (259 characters of UTF-8).
        static char dir[4 * MAX_PATH];
        static char name[4 * MAX_PATH];
        SplitPath(logPath, dir, name, '\\');
        if (dir[0] != '\0') {
            // A path of its own: used as given.
            placed = MultiByteToWideChar(CP_UTF8, 0, logPath, -1, path, MAX_PATH) != 0;
        } else if (haveOwnDir) {
            // A bare name goes beside the executable. When the two do not fit
            // 259 characters together, the default name is used rather than a
            // cut path.
            placed = JoinLogPath(path, ownDir, logPath);
        }
    }
    if (placed) {
        HANDLE file = OpenLogFile(path);
        if (file != INVALID_HANDLE_VALUE) return file;
    }
    // A path that was refused, or that could not be used, is named in the
    // log at its default place. (A bare name too long to place is no fault
    // of its spelling: the default takes its place without a word.)
    if (placed || (logPathSize > 0 && IsRefusedLogPath(logPath))) {
        lstrcpynA(refusedPath, logPath, static_cast<int>(logPathSize));
    }
    if (!haveOwnDir || !JoinLogPath(path, ownDir, kDefaultLogName)) {
        return INVALID_HANDLE_VALUE;  // nowhere to log
    }
    return OpenLogFile(path);
}

int ReportStringMessage(const MessageSink& sink, HWND owner, UINT type, UINT stringId, ...) {
    char caption[kMessageBufferSize];
    char pattern[kMessageBufferSize];
    // A string that cannot be loaded leaves its buffer empty.
    caption[0] = '\0';
    pattern[0] = '\0';
    LoadStubString(sink.Instance, sink.Language, IDS_CAPTION, caption, kMessageBufferSize);
    LoadStubString(sink.Instance, sink.Language, stringId, pattern, kMessageBufferSize);
    char formatted[kFormattedMessageSize];
    va_list args;
    va_start(args, stringId);
    wvsprintfA(formatted, pattern, args);
    va_end(args);
    return ReportMessage(sink, owner, formatted, caption, type);
}

}  // namespace sfx
