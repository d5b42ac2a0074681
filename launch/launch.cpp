#include "launch/launch.h"

#include "launch/command_line.h"
#include "launch/window_wait.h"
#include "res/resource_ids.h"
#include "win32/message_pump.h"

namespace sfx {

namespace {

constexpr char kDeleteWindowClass[] = "kvdelete";
constexpr DWORD kWaitSliceMs = 200;

bool DeleteWindowPresent() { return FindWindowA(kDeleteWindowClass, nullptr) != nullptr; }

}  // namespace

bool SetupNotStarted(SetupRun* run, Failure* failure, DWORD error) {
    run->state = SetupRunState::NotStarted;
    Fail(failure, kOutcomeSuccess, IDS_START_FAILED, nullptr, static_cast<int32_t>(error));
    return false;
}

bool RunAndWait(const char* commandLine, HWND window, SetupRun* run, Failure* failure) {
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
        return SetupNotStarted(run, failure, GetLastError());
    }
    ShowWindow(window, SW_HIDE);
    for (;;) {
        DrainMessageQueue();
        if (WaitForSingleObject(process.hProcess, kWaitSliceMs) != WAIT_TIMEOUT) break;
    }
    // The exit code is read before the handles go; the stub passes it on.
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE) {
        run->state = SetupRunState::Finished;
        run->exitCode = exitCode;
    } else {
        run->state = SetupRunState::CodeUnknown;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (DeleteWindowPresent()) {
        WaitForWindowGone([] { return static_cast<uint32_t>(GetTickCount()); },
                          DeleteWindowPresent, DrainMessageQueue);
    }
    return true;
}

}  // namespace sfx
