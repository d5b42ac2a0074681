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

// Starts commandLine, hides window, and waits for the program and then for
// the "kvdelete" window, draining messages meanwhile. Records in *run how the
// program ended. Returns false when the program could not be started: *run
// is then NotStarted, and *failure holds message 4 with the system error
// code (and outcome 0, since the run itself went well).
bool RunAndWait(const char* commandLine, HWND window, SetupRun* run, Failure* failure);

// Records that the setup program was not started because of error: state
// NotStarted, message 4 with the code. Returns false.
bool SetupNotStarted(SetupRun* run, Failure* failure, DWORD error);

}  // namespace sfx
