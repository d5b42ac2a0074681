// Every message of the stub goes through ReportMessage: a message box, or in
// silent mode a line of the log file.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sfx {

constexpr size_t kMessageBufferSize = 128;
// wvsprintfA writes at most 1024 characters and its terminator.
constexpr size_t kFormattedMessageSize = 1025;

// Where a run's messages go: the module whose string table holds them, the
// language they are loaded in (0: as Windows finds them), and whether they
// are shown or appended to the open log file LogFile.
struct MessageSink {
    HINSTANCE Instance = nullptr;
    WORD Language = 0;
    bool SilentMode = false;
    HANDLE LogFile = INVALID_HANDLE_VALUE;
};

// Shows a message box with no icon, or in silent mode appends text and CR LF
// to the log file and returns IDOK (also when the log cannot be opened).
int ReportMessage(const MessageSink& sink, HWND owner, const char* text, const char* caption,
                  UINT type);

// Places the log (logPath, UTF-8, logPathSize bytes of at most 4 * MAX_PATH,
// as given on the command line;
// a bare name beside the executable), creates the log file empty and returns it open for writing; the caller
// closes it. A -f2 path that is refused by its spelling (win32/log_path.h),
// that leads elsewhere through a link, or that cannot be opened is copied to
// refusedPath (logPathSize bytes; empty otherwise) for message 6, and the log
// goes to its default place, SETUP.LOG beside the executable. Returns
// INVALID_HANDLE_VALUE when no log can be written. Silent mode only.
HANDLE InitSilentLog(HINSTANCE instance, char* logPath, size_t logPathSize, char* refusedPath);

// The pattern every message follows: string 1 as the caption, stringId as the
// text, both in the sink's language, formatted with the arguments (%s and
// %d), then reported.
int ReportStringMessage(const MessageSink& sink, HWND owner, UINT type, UINT stringId, ...);

}  // namespace sfx
