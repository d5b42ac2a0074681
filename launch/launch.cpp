#include "launch/launch.h"

#include "app/message_pump.h"
#include "app/messages.h"
#include "app/stub_state.h"
#include "launch/command_line.h"
#include "launch/window_wait.h"
#include "res/resource_ids.h"
#include "ui/progress_window.h"
#include "workarea/cleanup.h"
#include "workarea/workdir.h"

namespace sfx {

SetupRun LastSetupRun;

namespace {

constexpr char kDeleteWindowClass[] = "kvdelete";
constexpr DWORD kWaitSliceMs = 200;

bool DeleteWindowPresent() { return FindWindowA(kDeleteWindowClass, nullptr) != nullptr; }

}  // namespace

DWORD RunAndWait(const char* commandLine, HWND window) {
    // CreateProcessA may write into its command-line argument.
    char line[kSetupCommandLineSize];
    lstrcpynA(line, commandLine, sizeof(line));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return GetLastError();
    }
    ShowWindow(window, SW_HIDE);
    for (;;) {
        DrainMessageQueue();
        if (WaitForSingleObject(process.hProcess, kWaitSliceMs) != WAIT_TIMEOUT) break;
    }
    // The exit code is read before the handles go; the stub passes it on.
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE) {
        LastSetupRun.state = SetupRunState::Finished;
        LastSetupRun.exitCode = exitCode;
    } else {
        LastSetupRun.state = SetupRunState::CodeUnknown;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (DeleteWindowPresent()) {
        WaitForWindowGone([] { return static_cast<uint32_t>(GetTickCount()); },
                          DeleteWindowPresent, DrainMessageQueue);
    }
    return 0;
}

void LaunchSetup(const char* setupCommand) {
    char commandLine[kSetupCommandLineSize];
    DWORD error = 0;
    if (BuildSetupCommandLine(WorkDir, setupCommand, StubArgc, StubArgv, commandLine,
                              sizeof(commandLine))) {
        error = RunAndWait(commandLine, ProgressWindow);
    } else {
        // Refused rather than cut: a cut command line starts something else.
        error = ERROR_BUFFER_OVERFLOW;
    }
    CleanupPayload(StubInstance);
    if (error != 0) {
        LastSetupRun.state = SetupRunState::NotStarted;
        ReportStringMessage(ProgressWindow, MB_OK, IDS_START_FAILED, static_cast<int>(error));
    }
}

}  // namespace sfx
