// Every message of the stub goes through ReportMessage: a message box, or in
// silent mode a line of the log file.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sfx {

constexpr size_t kMessageBufferSize = 128;
// wvsprintfA writes at most 1024 characters and its terminator.
constexpr size_t kFormattedMessageSize = 1025;

extern char MessageCaption[kMessageBufferSize];
extern char MessageText[kMessageBufferSize];

// Shows a message box with no icon, or in silent mode appends text and CR LF
// to the log file and returns IDOK (also when the log cannot be opened).
int ReportMessage(HWND owner, const char* text, const char* caption, UINT type);

// Completes LogFilePath and creates the log file empty. Silent mode only.
void InitSilentLog(HINSTANCE instance);

// The pattern every message follows: string 1 into MessageCaption, stringId
// into MessageText, formatted with the arguments (%s and %d), then reported.
int ReportStringMessage(HWND owner, UINT type, UINT stringId, ...);

}  // namespace sfx
