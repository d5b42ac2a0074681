// Starting the setup program and waiting for it and for the "kvdelete" window.
#pragma once

#include <windows.h>

#include "win32/outcome.h"

namespace sfx {

// What became of the setup program, and its exit code when it finished.
struct SetupRun {
    SetupRunState state = SetupRunState::NotConfigured;
    DWORD exitCode = 0;
};

// Starts commandLine (UTF-8), hides window, and waits for the program and then for
// the "kvdelete" window, draining messages meanwhile. Records in *run how the
// program ended. A program that needs elevation, or a document such as an
// .msi package, is started through the shell instead, with the same
// arguments; a refused consent is a failed start. An elevated run opens a
// document only through the class registered for the whole machine: the
// user's own classes (HKCU\Software\Classes), which any process of the
// user may write, would choose the program that runs elevated. Without
// such a class the start fails with ERROR_NO_ASSOCIATION. Returns false when the program could not be started: *run
// is then NotStarted, and *failure holds message 4 with the system error
// code (and outcome 0, since the run itself went well).
bool RunAndWait(const char* commandLine, HWND window, SetupRun* run, Failure* failure);

// The calls that start the setup program; tests put their own in place of
// the system's, since Wine never asks for elevation.
struct LaunchCalls {
    // CreateProcess's narrow form, with UTF-8 for the wide call behind it.
    BOOL(WINAPI* createProcess)(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                                DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION);
    // ShellExecuteExW with SEE_MASK_NOCLOSEPROCESS: starts program (a path)
    // with parameters, asking for consent where Windows requires it; with a
    // class key (not null) a document opens by that class only. False with
    // the error set when it failed; *process is the new process, or null
    // when the shell started none of its own.
    bool (*shellExecute)(HWND owner, const char* program, const char* parameters,
                         HKEY classKey, HANDLE* process);
    // True when the process runs elevated (an elevated administrator, or
    // SYSTEM).
    bool (*elevated)();
    // The class of program's extension registered for the whole machine
    // (HKLM\Software\Classes), open for reading; null when there is none.
    HKEY (*machineClassOf)(const char* program);
};
extern const LaunchCalls kSystemLaunchCalls;

// RunAndWait with other start-up calls.
bool RunAndWaitWith(const char* commandLine, HWND window, SetupRun* run, Failure* failure,
                    const LaunchCalls& calls);

// The full path of msiexec.exe in the system folder, which starts a package
// (.msi) setup command; "msiexec.exe" when the folder cannot be read.
void MsiexecPath(char* out, UINT size);

// Records that the setup program was not started because of error: state
// NotStarted, message 4 with the code. Returns false.
bool SetupNotStarted(SetupRun* run, Failure* failure, DWORD error);

}  // namespace sfx
