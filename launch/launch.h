// Starting the setup program, waiting for it and for the "kvdelete" window,
// then cleaning up.
#pragma once

#include <windows.h>

#include "app/outcome.h"

namespace sfx {

struct SetupRun {
    SetupRunState state = SetupRunState::NotConfigured;
    DWORD exitCode = 0;
};

// What the one launch of this process did; read by the entry point.
extern SetupRun LastSetupRun;

// Builds the command line from WorkDir, the configured command and the stub's
// own arguments, starts the program, waits, cleans up, and reports a failed
// start with message 4.
void LaunchSetup(const char* setupCommand);

// Starts commandLine and waits for it and for the "kvdelete" window. Returns 0
// when the program was started, else the system error code.
DWORD RunAndWait(const char* commandLine, HWND window);

}  // namespace sfx
