#include "app/messages.h"

#include <cstdarg>
#include <cstring>

#include "app/stub_state.h"
#include "res/resource_ids.h"
#include "workarea/path_helpers.h"

namespace sfx {

char MessageCaption[kMessageBufferSize];
char MessageText[kMessageBufferSize];

namespace {

constexpr char kDefaultLogName[] = "SETUP.LOG";

// Appends one line to the log. The file is opened for this one write and
// shared for reading and writing, so each line is on disk at once.
void AppendLogLine(const char* text) {
    HANDLE file = CreateFileA(Options.LogFilePath, FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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

// dir followed by name into LogFilePath, when the whole fits.
bool SetLogPath(const char* dir, const char* name) {
    const size_t dirLength = std::strlen(dir);
    const size_t nameLength = std::strlen(name);
    if (dirLength + nameLength >= kLogFilePathSize) return false;
    char joined[kLogFilePathSize];
    std::memcpy(joined, dir, dirLength);
    std::memcpy(joined + dirLength, name, nameLength + 1);
    std::memcpy(Options.LogFilePath, joined, dirLength + nameLength + 1);
    return true;
}

}  // namespace

int ReportMessage(HWND owner, const char* text, const char* caption, UINT type) {
    if (!Options.SilentMode) return MessageBoxA(owner, text, caption, type);
    AppendLogLine(text);
    return IDOK;
}

void InitSilentLog(HINSTANCE instance) {
    char ownDir[MAX_PATH];
    const bool haveOwnDir = GetOwnDirectory(instance, ownDir);
    bool placed = false;
    if (Options.LogFilePath[0] != '\0') {
        char dir[kLogFilePathSize];
        char name[kLogFilePathSize];
        SplitPath(Options.LogFilePath, dir, name, '\\');
        if (dir[0] != '\0') {
            placed = true;  // a path of its own: used as given
        } else if (haveOwnDir) {
            // A bare name goes beside the executable. When the two do not fit
            // 259 characters together, the default name is used rather than a
            // cut path.
            char value[kLogFilePathSize];
            std::memcpy(value, Options.LogFilePath, sizeof(value));
            placed = SetLogPath(ownDir, value);
        }
    }
    if (!placed) {
        Options.LogFilePath[0] = '\0';
        if (haveOwnDir && !SetLogPath(ownDir, kDefaultLogName)) Options.LogFilePath[0] = '\0';
        if (Options.LogFilePath[0] == '\0') return;  // nowhere to log
    }
    HANDLE file = CreateFileA(Options.LogFilePath, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

int ReportStringMessage(HWND owner, UINT type, UINT stringId, ...) {
    LoadStringA(StubInstance, IDS_CAPTION, MessageCaption, kMessageBufferSize);
    LoadStringA(StubInstance, stringId, MessageText, kMessageBufferSize);
    char formatted[kFormattedMessageSize];
    va_list args;
    va_start(args, stringId);
    wvsprintfA(formatted, MessageText, args);
    va_end(args);
    return ReportMessage(owner, formatted, MessageCaption, type);
}

}  // namespace sfx
