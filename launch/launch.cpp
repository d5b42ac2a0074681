#include "launch/launch.h"

#include <shellapi.h>

#include "launch/command_line.h"
#include "launch/window_wait.h"
#include "res/resource_ids.h"
#include "win32/message_pump.h"
#include "win32/wide_path.h"

namespace sfx {

namespace {

constexpr char kDeleteWindowClass[] = "kvdelete";
constexpr DWORD kWaitSliceMs = 200;

bool DeleteWindowPresent() { return FindWindowA(kDeleteWindowClass, nullptr) != nullptr; }

// shell32 is loaded only for this rare start: it is a known DLL, and the
// search is restricted to the system directory anyway, so it comes from
// there.
bool SystemShellExecute(HWND owner, const char* program, const char* parameters, HKEY classKey,
                        HANDLE* process) {
    using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    const HMODULE shell = LoadLibraryA("shell32.dll");
    if (shell == nullptr) return false;
    auto shellExecuteEx = reinterpret_cast<ShellExecuteExFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteExW")));
    if (shellExecuteEx == nullptr) return false;
    const WidePath wideProgram(program);
    wchar_t wideParameters[kSetupCommandLineSize];
    if (MultiByteToWideChar(CP_UTF8, 0, parameters != nullptr ? parameters : "", -1,
                            wideParameters, kSetupCommandLineSize) == 0) {
        return false;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    if (classKey != nullptr) {
        info.fMask |= SEE_MASK_CLASSKEY;
        info.hkeyClass = classKey;
    }
    info.hwnd = owner;
    info.lpFile = wideProgram.get();
    info.lpParameters = wideParameters;
    info.nShow = SW_SHOW;
    if (!shellExecuteEx(&info)) return false;
    *process = info.hProcess;
    return true;
}

bool RunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD elevated = 0;
    DWORD length = 0;
    // TokenElevation (20) does not exist before Vista: the call fails there.
    const BOOL ok = GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(20),
                                        &elevated, sizeof(elevated), &length);
    CloseHandle(token);
    return ok && elevated != 0;
}

// Reads HKLM\Software\Classes\<.ext> for the class name, then opens that
// class there; an extension key without a class name is the class itself.
HKEY MachineClassOf(const char* program) {
    const char* dot = nullptr;
    for (const char* p = program; *p != '\0'; ++p) {
        if (*p == '.') dot = p;
        if (*p == '\\') dot = nullptr;
    }
    if (dot == nullptr) return nullptr;
    char key[MAX_PATH];
    if (lstrlenA(dot) > 64) return nullptr;
    wsprintfA(key, "Software\\Classes\\%s", dot);
    HKEY extension = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &extension) != ERROR_SUCCESS) {
        return nullptr;
    }
    char className[128];
    DWORD type = 0;
    DWORD size = sizeof(className) - 1;
    const LONG read = RegQueryValueExA(extension, nullptr, nullptr, &type,
                                       reinterpret_cast<BYTE*>(className), &size);
    if (read != ERROR_SUCCESS || type != REG_SZ || size <= 1) return extension;
    RegCloseKey(extension);
    className[size] = '\0';
    wsprintfA(key, "Software\\Classes\\%s", className);
    HKEY machineClass = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &machineClass) != ERROR_SUCCESS) {
        return nullptr;
    }
    return machineClass;
}

// The seam's narrow form, with the UTF-8 command line as the wide call takes
// it; only the arguments RunAndWaitWith passes are carried over.
BOOL WINAPI CreateProcessUtf8(LPCSTR, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                              LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID,
                              LPCSTR, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process) {
    wchar_t line[kSetupCommandLineSize];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, commandLine, -1, line,
                            kSetupCommandLineSize) == 0) {
        return FALSE;
    }
    STARTUPINFOW wide = {};
    wide.cb = sizeof(wide);
    wide.dwFlags = startup->dwFlags;
    wide.wShowWindow = startup->wShowWindow;
    return CreateProcessW(nullptr, line, nullptr, nullptr, inherit, flags, nullptr, nullptr, &wide,
                          process);
}

}  // namespace

const LaunchCalls kSystemLaunchCalls = {CreateProcessUtf8, SystemShellExecute, RunsElevated,
                                        MachineClassOf};

void MsiexecPath(char* out, UINT size) {
    static const char kName[] = "\\msiexec.exe";
    const UINT length = GetSystemDirectoryA(out, size);
    if (length == 0 || length + sizeof(kName) > size) {
        lstrcpynA(out, kName + 1, static_cast<int>(size));
        return;
    }
    lstrcpyA(out + length, kName);
}

bool SetupNotStarted(SetupRun* run, Failure* failure, DWORD error) {
    run->state = SetupRunState::NotStarted;
    Fail(failure, kOutcomeSuccess, IDS_START_FAILED, nullptr, static_cast<int32_t>(error));
    return false;
}

bool RunAndWait(const char* commandLine, HWND window, SetupRun* run, Failure* failure) {
    return RunAndWaitWith(commandLine, window, run, failure, kSystemLaunchCalls);
}

bool RunAndWaitWith(const char* commandLine, HWND window, SetupRun* run, Failure* failure,
                    const LaunchCalls& calls) {
    // The start may write into its command-line argument.
    char line[kSetupCommandLineSize];
    lstrcpynA(line, commandLine, sizeof(line));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (calls.createProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
        CloseHandle(process.hThread);
    } else {
        const DWORD error = GetLastError();
        char program[MAX_PATH];
        const char* parameters = nullptr;
        if (!StartThroughShell(error) ||
            !SplitSetupCommandLine(commandLine, program, sizeof(program), &parameters)) {
            return SetupNotStarted(run, failure, error);
        }
        // Windows asks for consent here where the program needs it, and a
        // document opens with its registered program. A document handed to
        // a program that was running already leaves no process to wait for.
        HKEY classKey = nullptr;
        if (error != 740 && calls.elevated()) {
            classKey = calls.machineClassOf(program);
            if (classKey == nullptr) return SetupNotStarted(run, failure, ERROR_NO_ASSOCIATION);
        }
        const bool opened =
            calls.shellExecute(window, program, parameters, classKey, &process.hProcess);
        const DWORD shellError = GetLastError();
        if (classKey != nullptr) RegCloseKey(classKey);
        if (!opened) return SetupNotStarted(run, failure, shellError);
    }
    ShowWindow(window, SW_HIDE);
    run->state = SetupRunState::CodeUnknown;
    if (process.hProcess != nullptr) {
        for (;;) {
            DrainMessageQueue();
            if (WaitForSingleObject(process.hProcess, kWaitSliceMs) != WAIT_TIMEOUT) break;
        }
        // The exit code is read before the handle goes; the stub passes it on.
        DWORD exitCode = 0;
        if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != STILL_ACTIVE) {
            run->state = SetupRunState::Finished;
            run->exitCode = exitCode;
        }
        CloseHandle(process.hProcess);
    }

    if (DeleteWindowPresent()) {
        WaitForWindowGone([] { return static_cast<uint32_t>(GetTickCount()); },
                          DeleteWindowPresent, DrainMessageQueue);
    }
    return true;
}

}  // namespace sfx
