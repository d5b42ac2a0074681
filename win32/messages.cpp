#include "win32/messages.h"

#include <cstdarg>
#include <cstring>

#include "res/resource_ids.h"
#include "win32/path_helpers.h"
#include "win32/text_language.h"

namespace sfx {

namespace {

constexpr char kDefaultLogName[] = "SETUP.LOG";

// Opens the log, shared for reading and writing, without following a link.
// A link, or a file with more than one name (a hard link to a file elsewhere,
// perhaps one that only an administrator may write), is not written: an
// elevated run would write there on someone else's behalf. The run then has
// no log; its exit code still tells the outcome.
HANDLE OpenLogFile(const char* logPath, DWORD access) {
    HANDLE file = CreateFileA(logPath, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks > 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Appends one line to the log. The file is opened for this one write, so
// each line is on disk at once.
void AppendLogLine(const char* logPath, const char* text) {
    HANDLE file = OpenLogFile(logPath, FILE_APPEND_DATA);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

// The directory part of the stub's own path, with its closing backslash.
bool GetOwnDirectory(HINSTANCE instance, char* dir) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(instance, path, sizeof(path));
    if (length == 0 || length >= sizeof(path)) {
        dir[0] = '\0';
        return false;
    }
    char name[MAX_PATH];
    SplitPath(path, dir, name, '\\');
    return true;
}

// dir followed by name into logPath, when the whole fits.
bool SetLogPath(char* logPath, size_t logPathSize, const char* dir, const char* name) {
    const size_t dirLength = std::strlen(dir);
    const size_t nameLength = std::strlen(name);
    if (dirLength + nameLength >= logPathSize || dirLength + nameLength >= MAX_PATH) return false;
    char joined[MAX_PATH];
    std::memcpy(joined, dir, dirLength);
    std::memcpy(joined + dirLength, name, nameLength + 1);
    std::memcpy(logPath, joined, dirLength + nameLength + 1);
    return true;
}

}  // namespace

int ReportMessage(const MessageSink& sink, HWND owner, const char* text, const char* caption,
                  UINT type) {
    if (!sink.SilentMode) return MessageBoxA(owner, text, caption, type);
    AppendLogLine(sink.LogFilePath, text);
    return IDOK;
}

void InitSilentLog(HINSTANCE instance, char* logPath, size_t logPathSize) {
    // The log path is at most MAX_PATH bytes with its terminator.
    if (logPathSize > MAX_PATH) logPathSize = MAX_PATH;
    char ownDir[MAX_PATH];
    const bool haveOwnDir = GetOwnDirectory(instance, ownDir);
    bool placed = false;
    if (logPath[0] != '\0') {
        char dir[MAX_PATH];
        char name[MAX_PATH];
        SplitPath(logPath, dir, name, '\\');
        if (dir[0] != '\0') {
            placed = true;  // a path of its own: used as given
        } else if (haveOwnDir) {
            // A bare name goes beside the executable. When the two do not fit
            // 259 characters together, the default name is used rather than a
            // cut path.
            char value[MAX_PATH];
            std::memcpy(value, logPath, logPathSize);
            placed = SetLogPath(logPath, logPathSize, ownDir, value);
        }
    }
    if (!placed) {
        logPath[0] = '\0';
        if (haveOwnDir && !SetLogPath(logPath, logPathSize, ownDir, kDefaultLogName)) {
            logPath[0] = '\0';
        }
        if (logPath[0] == '\0') return;  // nowhere to log
    }
    // Emptied only once it has shown to be a file of its own.
    HANDLE file = OpenLogFile(logPath, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return;
    SetEndOfFile(file);
    CloseHandle(file);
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
